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
#include "native.h"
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

}  // namespace

std::string gfxpy::aTypeName(py::handle value) {
    const std::string name = Py_TYPE(value.ptr())->tp_name;
    const bool vowel = !name.empty() && std::string_view("aeiouAEIOU").find(name[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + name;
}

std::size_t gfxpy::typeIndexOf(py::handle made) {
    const std::size_t type = indexOfClass(made);
    if (type == gfxcommon::kTypeCount) {
        throw py::type_error(aTypeName(made) + " is none of the package's types");
    }
    return type;
}

bool gfxpy::signedInRange(std::size_t type, long long number, unsigned long long& bits) {
    if (gfxcommon::typeAt(type).is64Bit) {
        bits = static_cast<unsigned long long>(number);
        return number >= 0;
    }
    bits = static_cast<unsigned long long>(number) & 0xffffffffULL;
    return number >= -(1LL << 31) && number <= (1LL << 32) - 1;
}

bool gfxpy::unsignedInRange(std::size_t type, unsigned long long number, unsigned long long& bits) {
    bits = number;
    return gfxcommon::typeAt(type).is64Bit || number <= 0xffffffffULL;
}

void gfxpy::refuseOutOfRange(std::size_t type, const std::string& shown) {
    const gfxcommon::TypeEntry& entry = gfxcommon::typeAt(type);
    const std::string range = entry.is64Bit ? "0 to 18446744073709551615" : "-2147483648 to 4294967295";
    const std::string message = shown + " is out of range for " + std::string(entry.name) + ": it takes " + range;
    PyErr_SetString(PyExc_OverflowError, message.c_str());
    throw py::error_already_set();
}

unsigned long long gfxpy::bitsOf(std::size_t type, py::handle value) {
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
    unsigned long long bits = 0;
    if (overflow == 0 && signedInRange(type, small, bits)) return bits;
    if (overflow > 0 && entry.is64Bit) {
        const unsigned long long wide = PyLong_AsUnsignedLongLong(number.ptr());
        if (!PyErr_Occurred()) return wide;
        PyErr_Clear();
    }
    if (overflow == 0) refuseOutOfRange(type, std::to_string(small));
    const py::object size = py::reinterpret_steal<py::object>(
        PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyLong_Type), "bit_length", "O", number.ptr()));
    if (!size) throw py::error_already_set();
    refuseOutOfRange(type, std::string(overflow < 0 ? "a negative" : "an") + " int of " +
                               std::to_string(PyLong_AsSsize_t(size.ptr())) + " bits");
}

std::string_view gfxpy::render(Form form, std::size_t type, unsigned long long bits, char* room) {
    std::string_view text;
    gfxcommon::withTypeAt(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        static_assert(gfx::kLongestTextSize<E> <= kRoom);
        switch (form) {
            case Form::Single: {
                const auto written = gfx::toChars(room, room + kRoom, gfxcommon::valueOf<E>(bits));
                text = std::string_view(room, static_cast<std::size_t>(written.ptr - room));
                break;
            }
            case Form::FlagSet: {
                const auto written = gfx::toChars<E>(room, room + kRoom, static_cast<gfx::UnsignedBits<E>>(bits));
                text = std::string_view(room, static_cast<std::size_t>(written.ptr - room));
                break;
            }
            case Form::Hex: {
                const auto pattern = static_cast<gfx::UnsignedBits<E>>(bits);
                text = std::string_view(
                    room, static_cast<std::size_t>(korvane::hardware::details::writeHexText(room, pattern) - room));
                break;
            }
            case Form::Name:
                text = gfx::nameOf(gfxcommon::valueOf<E>(bits));
                break;
            case Form::Called:
                // The module refuses to load if a short view could need more room (see below).
                text = std::string_view(room,
                                        static_cast<std::size_t>(gfxcommon::writeShortView(room, type, bits) - room));
                break;
        }
    });
    return text;
}

PyObject* gfxpy::asciiText(std::string_view text) {
    PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);
    if (str != nullptr) std::memcpy(PyUnicode_1BYTE_DATA(str), text.data(), text.size());
    return str;
}

namespace {

using gfxpy::aTypeName;
using gfxpy::bitsOf;
using gfxpy::Form;
using gfxpy::typeIndexOf;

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
            throw py::type_error(aTypeName(value) +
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

using MemberEntry = std::tuple<std::string, unsigned long long, bool>;
using FieldOfLayout = std::tuple<std::string, unsigned long long>;
using TypeEntry = std::tuple<std::string, std::string, bool, std::vector<MemberEntry>, std::vector<FieldOfLayout>>;

// Every type, in the package's order: its name, "codes" or "bit set", whether it is 64 bits wide,
// its members in declaration order, each with its bit pattern and whether it is a mask or a bit
// position (a member that no value is), and the fields of its layout, each label with its mask.
std::vector<TypeEntry> types() {
    std::vector<TypeEntry> all;
    gfx::forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        const std::size_t type = all.size();
        std::vector<MemberEntry> members;
        for (const auto& member : gfx::members<E>()) {
            members.emplace_back(std::string(member.name),
                                 static_cast<unsigned long long>(static_cast<gfx::UnsignedBits<E>>(member.value)),
                                 gfxcommon::isMaskOrPosition(type, member.name));
        }
        std::vector<FieldOfLayout> layout;
        for (const gfxcommon::LayoutField& field : gfxcommon::layoutOf(type).fields) {
            layout.emplace_back(std::string(field.label), field.mask);
        }
        all.emplace_back(std::string(gfx::typeName<E>()),
                         gfx::valueKind<E>() == gfx::ValueKind::Codes ? "codes" : "bit set", sizeof(gfx::Bits<E>) == 8,
                         std::move(members), std::move(layout));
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

// The keys of one call: the default keys and the --field choices, as the command makes them (and
// --hex when `hex` is set, and --format). Without any of them, the process's default keys, made
// once and only read; else a set of the call's own. Either way calls on several threads share
// nothing that they write.
class CallKeys {
public:
    CallKeys(const std::map<std::string, std::string>& choices, bool config, bool hex, const std::string& format) {
        if (choices.empty() && !config && !hex && format == "auto") {
            keys_ = &gfxcommon::KeySet::defaultKeys();
            return;
        }
        own_ = gfxcommon::KeySet::withDefaultKeys();
        if (hex) own_->readUnprefixedAsHex();
        if (config) {
            const std::string refusal = gfxcommon::applyAnnotateConfig(*own_);
            if (!refusal.empty()) throw py::value_error(refusal);
        }
        // Given or not, format= replaces the configuration file's --format, as --format does.
        const auto named = gfxcommon::KeySet::logFormatNamed(format);
        if (!named) {
            throw py::value_error("format=" + gfxcommon::shown(format) +
                                  " names no format; formats: " + gfxcommon::KeySet::logFormatChoices());
        }
        own_->setFormat(*named);
        for (const auto& [key, type] : choices) {
            const std::string refusal = own_->addField(key + "=" + type);
            if (!refusal.empty()) throw py::value_error(refusal);
        }
        keys_ = &*own_;
    }
    CallKeys(const CallKeys&) = delete;
    CallKeys& operator=(const CallKeys&) = delete;
    const gfxcommon::KeySet& keys() const { return *keys_; }

private:
    std::optional<gfxcommon::KeySet> own_;
    const gfxcommon::KeySet* keys_ = nullptr;
};

// A text this long is annotated with the interpreter's lock released.
constexpr std::size_t kReleaseAbove = 64 * 1024;

// An annotator for the lines or chunks of lines of one call: made once, used piece by piece.
class LineAnnotator {
public:
    LineAnnotator(const std::map<std::string, std::string>& choices, bool config, bool hex, const std::string& format)
        : keys_(choices, config, hex, format) {}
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
    const CallKeys keys_;
    gfxcommon::Annotator annotator_{keys_.keys()};
    std::string text_;
};

// The annotator of one stream: feed() takes the next bytes read and gives back the annotation of the
// whole lines among them, keeping a line that the read cut until its end comes; finish() gives the
// rest. Each result is a bytes object of its own, which the package hands to write(): a writer that
// keeps what it is given keeps the right bytes.
class StreamAnnotator {
public:
    StreamAnnotator(const std::map<std::string, std::string>& choices, bool config, bool hex, const std::string& format)
        : keys_(choices, config, hex, format) {}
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
    const CallKeys keys_;
    gfxcommon::Annotator annotator_{keys_.keys()};
    std::string pending_;  // the start of a line that the last read cut
    std::string text_;
};

// The texts as CPython calls of their own (METH_FASTCALL): a script renders them by the hundred
// thousand, and pybind11's general dispatch would cost more than the rendering. The text is written
// on the stack and copied once into an ASCII str.
template <Form form>
PyObject* fastText(PyObject*, PyObject* const* args, Py_ssize_t count) {
    try {
        if (count < 1 || count > 2) throw py::type_error("pass a value of one of the types, or a type and the bits");
        const auto [type, bits] = typeAndBits(args[0], count == 2 ? args[1] : Py_None);
        char room[gfxpy::kRoom];
        const std::string_view text = gfxpy::render(form, type, bits, room);
        if (form == Form::Name && text.empty()) Py_RETURN_NONE;
        return gfxpy::asciiText(text);
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (py::builtin_exception& error) {
        error.set_error();
    }
    return nullptr;
}

// annotate(source, ...) of the package: a str or bytes alone, the call a script makes line by line,
// is annotated here with the default keys by one annotator that the process keeps (the interpreter's
// lock makes it one caller's at a time, and each text ends its input, so no table carries from one
// call to the next); anything else goes to the package's own annotate (`general`).
py::object general;

PyObject* annotated(PyObject* source, std::string_view text, bool ascii, bool asStr) {
    static std::string kept;
    std::string own;
    // A long text is annotated without the lock, so by an annotator and into a string of its own.
    std::string& out = text.size() > kReleaseAbove ? own : kept;
    out.clear();
    if (text.size() > kReleaseAbove) {
        gfxcommon::Annotator annotator(gfxcommon::KeySet::defaultKeys());
        py::gil_scoped_release released;
        annotator.annotate(out, text);
    } else {
        static gfxcommon::Annotator shared(gfxcommon::KeySet::defaultKeys());
        shared.annotate(out, text);
        shared.inputEnded();
    }
    // Most lines of a log hold no value: such a text is its own annotation.
    if (out.size() == text.size()) {
        Py_INCREF(source);
        return source;
    }
    if (!asStr) return PyBytes_FromStringAndSize(out.data(), static_cast<Py_ssize_t>(out.size()));
    // Labels are ASCII: an ASCII text stays ASCII.
    if (ascii) return gfxpy::asciiText(out);
    return PyUnicode_DecodeUTF8(out.data(), static_cast<Py_ssize_t>(out.size()), "surrogatepass");
}

PyObject* annotateCall(PyObject*, PyObject* const* args, size_t flags, PyObject* names) {
    const Py_ssize_t count = PyVectorcall_NARGS(flags);
    if (count == 1 && names == nullptr) {
        PyObject* const source = args[0];
        if (PyUnicode_CheckExact(source)) {
            if (PyUnicode_IS_ASCII(source)) {
                return annotated(source,
                                 {static_cast<const char*>(PyUnicode_DATA(source)),
                                  static_cast<std::size_t>(PyUnicode_GET_LENGTH(source))},
                                 true, true);
            }
            // Every code point as UTF-8, lone surrogates too: the str comes back as it was given.
            const py::object bytes =
                py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(source, "utf-8", "surrogatepass"));
            if (!bytes) return nullptr;
            return annotated(source,
                             {PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr()))},
                             false, true);
        }
        if (PyBytes_CheckExact(source)) {
            return annotated(source, {PyBytes_AS_STRING(source), static_cast<std::size_t>(PyBytes_GET_SIZE(source))},
                             false, false);
        }
    }
    if (!general) {
        PyErr_SetString(PyExc_RuntimeError, "the package registered no annotate");
        return nullptr;
    }
    return PyObject_Vectorcall(general.ptr(), args, flags, names);
}

PyMethodDef kFastCalls[] = {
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
    {"called", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastText<Form::Called>)), METH_FASTCALL,
     "called(value) or called(Type, bits): what the value is called, as gfxcommon annotate labels it: the member "
     "that stands for the whole value, else its short field view."},
    {"texts", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&gfxpy::columnTexts)),
     METH_FASTCALL | METH_KEYWORDS,
     "texts(Type, values, form='single'): the text of each value of a column, or None for a missing one."},
    {"values", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&gfxpy::columnValues)), METH_FASTCALL,
     "values(Type, cells): each text of a column read as parse reads it, as an int, or None for a missing one."},
    {nullptr, nullptr, 0, nullptr},
};

// annotate, its documentation given by the package with its own annotate.
std::string annotateDoc;
PyMethodDef annotateMethod = {"annotate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&annotateCall)),
                              METH_FASTCALL | METH_KEYWORDS, nullptr};

}  // namespace

PYBIND11_MODULE(_native, module) {
    module.doc() = "The library's texts and the gfxcommon command's sources; see the gfxcommon package.";
    if (gfxcommon::longestShortViewRoom() > gfxpy::kRoom) {
        throw py::import_error("a short view needs more room than the texts are rendered in");
    }
    module.attr("VERSION") = KGC_VERSION;
    module.def("types", &types,
               "Every type: name, kind, whether 64-bit, its (name, bits, is a mask or position) members and its "
               "(label, mask) fields.");
    module.def(
        "register", [](std::vector<py::object> classes) { registered = std::move(classes); }, py::arg("classes"),
        "The package's enumeration classes, in the order of types().");
    module.def(
        "annotate_with",
        [](py::object annotate, std::string doc) {
            general = std::move(annotate);
            annotateDoc = std::move(doc);
            annotateMethod.ml_doc = annotateDoc.c_str();
            return py::reinterpret_steal<py::object>(PyCFunction_NewEx(&annotateMethod, nullptr, nullptr));
        },
        py::arg("annotate"), py::arg("doc"),
        "annotate(), which annotates a str or bytes alone and hands any other call to `annotate`.");
    const auto none = py::none();
    for (PyMethodDef* method = kFastCalls; method->ml_name != nullptr; ++method) {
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
        for (const gfxcommon::KeySet::Key& key : gfxcommon::KeySet::defaultKeys().keys()) {
            keys.emplace_back(key.name, std::string(gfxcommon::typeAt(key.type).name));
        }
        return keys;
    }();
}
