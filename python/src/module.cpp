// gfxcommon._native: the library's texts and the command's field view, number rules and annotator,
// for the Python package gfxcommon (python/gfxcommon/__init__.py), which makes the enumerations.
//
// A type is an index into types(); a value is its bit pattern as an unsigned integer of the type's
// width (the package checks the range before it calls here).

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/text.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "annotate.h"
#include "command.h"
#include "fields.h"
#include "types.h"
#include "values.h"

namespace py = pybind11;
namespace gfx = korvane::hardware::graphics::common::V1_0;

namespace {

// The package's seven enumeration classes, in the order of types(), registered once by the package.
std::vector<py::object> registered;

// The index of a registered class, or kTypeCount.
std::size_t indexOfClass(py::handle type) {
    for (std::size_t i = 0; i < registered.size(); ++i) {
        if (registered[i].ptr() == type.ptr()) return i;
    }
    return gfxcommon::kTypeCount;
}

// The index of `made`, which must be one of the package's classes; TypeError else.
std::size_t typeIndexOf(py::handle made) {
    const std::size_t type = indexOfClass(made);
    if (type == gfxcommon::kTypeCount) {
        throw py::type_error(std::string(py::repr(made)) + " is none of the package's types");
    }
    return type;
}

// The bit pattern of `value` for the type at `type`: whatever operator.index takes (an int, a bool,
// an object with __index__), 0 ... 2^64 - 1 for the 64-bit type and -2^31 ... 2^32 - 1 for the others
// (as the command reads numbers); TypeError for anything else, OverflowError out of range. A
// message never formats the number itself: an int of a million digits, or one whose __str__ raises,
// gets the same message as any other.
unsigned long long bitsOf(std::size_t type, py::handle value) {
    const gfxcommon::TypeEntry& entry = gfxcommon::typeAt(type);
    const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!number) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
        PyErr_Clear();
        throw py::type_error("a " + std::string(entry.name) + " value is an int (or has __index__), not " +
                             std::string(Py_TYPE(value.ptr())->tp_name));
    }
    int overflow = 0;
    const long long small = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (small == -1 && overflow == 0 && PyErr_Occurred()) throw py::error_already_set();
    if (entry.is64Bit) {
        if (overflow == 0 && small >= 0) return static_cast<unsigned long long>(small);
        if (overflow > 0) {
            const unsigned long long wide = PyLong_AsUnsignedLongLong(number.ptr());
            if (!PyErr_Occurred()) return wide;
            PyErr_Clear();
        }
    } else if (overflow == 0 && small >= -(1LL << 31) && small <= (1LL << 32) - 1) {
        return static_cast<unsigned long long>(small) & 0xffffffffULL;
    }
    std::string shown;
    if (overflow == 0) {
        shown = std::to_string(small);
    } else {
        const py::object bits = py::reinterpret_steal<py::object>(
            PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyLong_Type), "bit_length", "O", number.ptr()));
        if (!bits) throw py::error_already_set();
        shown = std::string(overflow < 0 ? "a negative" : "an") + " int of " +
                std::to_string(PyLong_AsSsize_t(bits.ptr())) + " bits";
    }
    const std::string range = entry.is64Bit ? "0 to 18446744073709551615" : "-2147483648 to 4294967295";
    const std::string message = shown + " is out of range for " + std::string(entry.name) + ": it takes " + range;
    PyErr_SetString(PyExc_OverflowError, message.c_str());
    throw py::error_already_set();
}

// The type and the bits of a call's arguments: a value of one of the types, or a type and an int.
std::pair<std::size_t, unsigned long long> typeAndBits(py::handle value, py::handle bits) {
    if (bits.is_none()) {
        const std::size_t type = indexOfClass(py::type::handle_of(value));
        const std::size_t named = indexOfClass(value);
        if (named != gfxcommon::kTypeCount) {
            const std::string name(gfxcommon::typeAt(named).name);
            throw py::type_error("a value of " + name + " is missing: pass " + name + "(bits), or (" + name +
                                 ", bits)");
        }
        if (type == gfxcommon::kTypeCount) {
            const std::string shown = py::repr(value);
            throw py::type_error(shown +
                                 " is no value of the package's types: pass Dataspace(bits), or (Dataspace, bits)");
        }
        return {type, bitsOf(type, value)};
    }
    const std::size_t type = indexOfClass(value);
    if (type == gfxcommon::kTypeCount) {
        throw py::type_error("pass a value of one of the types, or one of the types and the bits");
    }
    return {type, bitsOf(type, bits)};
}

using MemberEntry = std::tuple<std::string, unsigned long long>;
using TypeEntry = std::tuple<std::string, std::string, bool, std::vector<MemberEntry>>;

// Every type, in the package's order: its name, "codes" or "bit set", whether it is 64 bits wide,
// and its members in declaration order, each with its bit pattern.
std::vector<TypeEntry> types() {
    std::vector<TypeEntry> all;
    gfx::forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        std::vector<MemberEntry> members;
        for (const auto& member : gfx::members<E>()) {
            members.emplace_back(std::string(member.name),
                                 static_cast<unsigned long long>(static_cast<gfx::UnsignedBits<E>>(member.value)));
        }
        all.emplace_back(std::string(gfx::typeName<E>()),
                         gfx::valueKind<E>() == gfx::ValueKind::Codes ? "codes" : "bit set", sizeof(gfx::Bits<E>) == 8,
                         std::move(members));
    });
    return all;
}

// The field view: each entry's label, the bits it covers, and its member's name or None.
std::vector<std::tuple<std::string, unsigned long long, std::optional<std::string>>> fields(py::handle value,
                                                                                            py::handle given) {
    const auto [type, bits] = typeAndBits(value, given);
    std::vector<std::tuple<std::string, unsigned long long, std::optional<std::string>>> entries;
    for (const gfxcommon::FieldEntry& entry : gfxcommon::fieldsOf(type, bits)) {
        std::optional<std::string> name;
        if (entry.kind == gfxcommon::EntryKind::Member) name = std::string(entry.name);
        entries.emplace_back(std::string(entry.label), entry.bits, std::move(name));
    }
    return entries;
}

// A member name, a number or a flag-set text, read as gfxcommon encode reads it (the package gives
// a str as its UTF-8 bytes, lone surrogates as the bytes they stand for).
unsigned long long parse(py::handle made, const py::bytes& given) {
    const std::string_view text = given;
    const std::size_t type = typeIndexOf(made);
    const gfxcommon::Reading reading = gfxcommon::readText(type, text);
    if (!reading.bits) throw py::value_error(reading.error);
    return *reading.bits;
}

// The default keys and the --field choices, as the command makes them (and --hex when `hex` is
// set, and --format): one key set and one annotator per call, so that calls from several threads
// share nothing.
gfxcommon::KeySet keysWith(const std::map<std::string, std::string>& choices, bool config, bool hex,
                           const std::string& format) {
    gfxcommon::KeySet keys = gfxcommon::KeySet::withDefaultKeys();
    if (hex) keys.readUnprefixedAsHex();
    if (config) {
        const std::string refusal = gfxcommon::applyAnnotateConfig(keys);
        if (!refusal.empty()) throw py::value_error(refusal);
    }
    // Given or not, format= replaces the configuration file's --format, as --format does.
    const auto named = gfxcommon::KeySet::logFormatNamed(format);
    if (!named) {
        throw py::value_error("format=" + gfxcommon::shown(format) +
                              " names no format; formats: " + gfxcommon::KeySet::logFormatChoices());
    }
    keys.setFormat(*named);
    for (const auto& [key, type] : choices) {
        const std::string refusal = keys.addField(key + "=" + type);
        if (!refusal.empty()) throw py::value_error(refusal);
    }
    return keys;
}

// An annotator for the lines or chunks of lines of one call: made once, used piece by piece (a
// piece long enough is annotated with the interpreter's lock released).
class LineAnnotator {
    static constexpr std::size_t kReleaseAbove = 64 * 1024;

public:
    LineAnnotator(const std::map<std::string, std::string>& choices, bool config, bool hex, const std::string& format)
        : keys_(keysWith(choices, config, hex, format)) {}
    LineAnnotator(const LineAnnotator&) = delete;
    LineAnnotator& operator=(const LineAnnotator&) = delete;
    py::bytes annotate(std::string_view line) {
        text_.clear();
        if (line.size() > kReleaseAbove) {
            py::gil_scoped_release released;
            annotator_.annotate(text_, line);
        } else {
            annotator_.annotate(text_, line);
        }
        return py::bytes(text_);
    }

private:
    const gfxcommon::KeySet keys_;
    gfxcommon::Annotator annotator_{keys_};
    std::string text_;
};

// The annotator of one stream: feed() takes the next bytes read and gives back the annotation of the
// whole lines among them, keeping a line that the read cut until its end comes; finish() gives the
// rest. Each result is a bytes object of its own, which the package hands to write(): a writer that
// keeps what it is given keeps the right bytes.
class StreamAnnotator {
public:
    StreamAnnotator(const std::map<std::string, std::string>& choices, bool config, bool hex, const std::string& format)
        : keys_(keysWith(choices, config, hex, format)) {}
    StreamAnnotator(const StreamAnnotator&) = delete;
    StreamAnnotator& operator=(const StreamAnnotator&) = delete;

    py::bytes feed(const py::bytes& block) {
        const std::string_view data = block;
        text_.clear();
        std::size_t start = 0;
        if (!pending_.empty()) {
            const std::size_t end = data.find('\n');
            if (end == std::string_view::npos) {
                pending_.append(data);
                return py::bytes();
            }
            pending_.append(data.substr(0, end + 1));
            annotator_.annotate(text_, pending_);
            pending_.clear();
            start = end + 1;
        }
        const std::size_t last = data.rfind('\n');
        if (last == std::string_view::npos || last + 1 <= start) {
            pending_.append(data.substr(start));
        } else {
            {
                py::gil_scoped_release released;
                annotator_.annotate(text_, data.substr(start, last + 1 - start));
            }
            pending_.assign(data.substr(last + 1));
        }
        return py::bytes(text_);
    }

    py::bytes finish() {
        text_.clear();
        if (!pending_.empty()) annotator_.annotate(text_, pending_);
        pending_.clear();
        return py::bytes(text_);
    }

private:
    const gfxcommon::KeySet keys_;
    gfxcommon::Annotator annotator_{keys_};
    std::string pending_;  // the start of a line that the last read cut
    std::string text_;
};

// The three texts as CPython calls of their own (METH_FASTCALL): a script renders them by the
// hundred thousand, and pybind11's general dispatch would cost more than the rendering. The text is
// written on the stack and copied once into an ASCII str.
enum class Form { Single, FlagSet, Hex, Name };

constexpr std::size_t kRoom = 2048;

// The text of `form` for the bits, in `room`; for Form::Name, empty when no member has the value.
template <Form form>
std::string_view render(std::size_t type, unsigned long long bits, char* room) {
    std::string_view text;
    gfxcommon::withTypeAt(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        static_assert(gfx::kLongestTextSize<E> <= kRoom);
        if constexpr (form == Form::Single) {
            const auto written = gfx::toChars(room, room + kRoom, gfxcommon::valueOf<E>(bits));
            text = std::string_view(room, static_cast<std::size_t>(written.ptr - room));
        } else if constexpr (form == Form::FlagSet) {
            const auto written = gfx::toChars<E>(room, room + kRoom, static_cast<gfx::UnsignedBits<E>>(bits));
            text = std::string_view(room, static_cast<std::size_t>(written.ptr - room));
        } else if constexpr (form == Form::Hex) {
            const auto pattern = static_cast<gfx::UnsignedBits<E>>(bits);
            text = std::string_view(
                room, static_cast<std::size_t>(korvane::hardware::details::writeHexText(room, pattern) - room));
        } else {
            text = gfx::nameOf(gfxcommon::valueOf<E>(bits));
        }
    });
    return text;
}

template <Form form>
PyObject* fastText(PyObject*, PyObject* const* args, Py_ssize_t count) {
    try {
        if (count < 1 || count > 2) throw py::type_error("pass a value of one of the types, or a type and the bits");
        const auto [type, bits] = typeAndBits(args[0], count == 2 ? args[1] : Py_None);
        char room[kRoom];
        const std::string_view text = render<form>(type, bits, room);
        if (form == Form::Name && text.empty()) Py_RETURN_NONE;
        PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);
        if (str != nullptr) std::memcpy(PyUnicode_1BYTE_DATA(str), text.data(), text.size());
        return str;
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (py::builtin_exception& error) {
        error.set_error();
    }
    return nullptr;
}

PyMethodDef kFastTexts[] = {
    {"single_text", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastText<Form::Single>)), METH_FASTCALL,
     "single_text(value) or single_text(Type, bits): the first member's name, or the hex text."},
    {"flag_set_text", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastText<Form::FlagSet>)),
     METH_FASTCALL,
     "flag_set_text(value) or flag_set_text(Type, bits): every member whose bits are present, any other bits, "
     "and the echo."},
    {"hex_text", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastText<Form::Hex>)), METH_FASTCALL,
     "hex_text(value) or hex_text(Type, bits): the hex text of the value's bits."},
    {"name_of", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastText<Form::Name>)), METH_FASTCALL,
     "name_of(value) or name_of(Type, bits): the name of the first member with the value, or None."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PYBIND11_MODULE(_native, module) {
    module.doc() = "The library's texts and the gfxcommon command's sources; see the gfxcommon package.";
    module.def("types", &types, "Every type: name, kind, whether 64-bit, and its (name, bits) members.");
    module.def(
        "register", [](std::vector<py::object> classes) { registered = std::move(classes); }, py::arg("classes"),
        "The package's enumeration classes, in the order of types().");
    const auto none = py::none();
    for (PyMethodDef* method = kFastTexts; method->ml_name != nullptr; ++method) {
        module.attr(method->ml_name) =
            py::reinterpret_steal<py::object>(PyCFunction_NewEx(method, nullptr, module.ptr()));
    }
    module.def("fields", &fields, py::arg("value"), py::arg("bits") = none,
               "The field view: (label, bits, name or None) for each entry.");
    module.def("parse", &parse, py::arg("type"), py::arg("text"),
               "A member name, a number or a flag-set text, as gfxcommon encode reads it.");
    module.def(
        "bits_of", [](py::handle made, py::handle value) { return bitsOf(typeIndexOf(made), value); }, py::arg("type"),
        py::arg("value"), "The bit pattern of an int for the type, or OverflowError.");
    module.def(
        "called",
        [](py::handle made, py::handle value) {
            const std::size_t type = typeIndexOf(made);
            return gfxcommon::shortView(type, bitsOf(type, value));
        },
        py::arg("type"), py::arg("value"),
        "What a value is called: the member that stands for it, else its short field view.");
    py::class_<StreamAnnotator>(module, "StreamAnnotator", "Annotates a stream read in blocks, in whole lines.")
        .def(py::init<const std::map<std::string, std::string>&, bool, bool, const std::string&>(), py::arg("fields"),
             py::arg("config"), py::arg("hex"), py::arg("format"))
        .def("feed", &StreamAnnotator::feed, py::arg("block"), "The annotation of the whole lines completed so far.")
        .def("finish", &StreamAnnotator::finish, "The annotation of the last line, if the stream did not end one.");
    py::class_<LineAnnotator>(module, "LineAnnotator", "Annotates lines one at a time with one annotator.")
        .def(py::init<const std::map<std::string, std::string>&, bool, bool, const std::string&>(), py::arg("fields"),
             py::arg("config"), py::arg("hex"), py::arg("format"))
        .def("annotate", &LineAnnotator::annotate, py::arg("line"), "The line, annotated.");
    module.attr("KEYS") = [] {
        std::vector<std::tuple<std::string, std::string>> keys;
        const gfxcommon::KeySet defaults = gfxcommon::KeySet::withDefaultKeys();
        for (const gfxcommon::KeySet::Key& key : defaults.keys()) {
            keys.emplace_back(key.name, std::string(gfxcommon::typeAt(key.type).name));
        }
        return keys;
    }();
}
