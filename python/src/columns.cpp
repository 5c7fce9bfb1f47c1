// texts() and values(): a column of a million values in one call. A column is read where it lies:
// a buffer of integers (numpy arrays, array.array, memoryview) a number at a time, any other
// column (a list, a pandas Series, an iterable) an object at a time; numpy and pandas are never
// imported. A log repeats its values, so the texts of the last values seen are kept and handed out
// again (one str object for each), and a column of distinct values costs the rendering alone.

#include <pybind11/pybind11.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "native.h"
#include "types.h"
#include "values.h"

namespace gfxpy {

namespace {

// Adds "values[7]: " before the message of the error being raised, keeping its type.
[[noreturn]] void raiseAtIndex(const char* column, std::size_t index) {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    const py::object message = py::reinterpret_steal<py::object>(value != nullptr ? PyObject_Str(value) : nullptr);
    if (message) {
        PyErr_Format(type, "%s[%zu]: %U", column, index, message.ptr());
    } else {
        PyErr_Clear();
        PyErr_Format(type, "%s[%zu] is refused", column, index);
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    throw py::error_already_set();
}

// Calls `read` and raises what it raises with the index of the cell it read.
template <typename Read>
auto atIndex(const char* column, std::size_t index, Read&& read) {
    try {
        return read();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (py::builtin_exception& error) {
        error.set_error();
    }
    raiseAtIndex(column, index);
}

// What a cell holds.
enum class Cell { Missing, Bits, Object };

// The number types a buffer's format may name, by their struct codes ('@' or '=' or '<' first, as a
// little-endian host writes its own numbers): signed, unsigned, a float, a Python object.
enum class Kind { Signed, Unsigned, Float, Object };

struct BufferColumn {
    Py_buffer view{};
    bool held = false;
    Kind kind = Kind::Signed;
    BufferColumn() = default;
    BufferColumn(const BufferColumn&) = delete;
    BufferColumn& operator=(const BufferColumn&) = delete;
    ~BufferColumn() {
        if (held) PyBuffer_Release(&view);
    }
};

// Takes `column`'s buffer into `buffer` when it has one that is a column of numbers; TypeError for
// a buffer of anything else.
bool takeBuffer(py::handle column, BufferColumn& buffer) {
    if (!PyObject_CheckBuffer(column.ptr())) return false;
    if (PyObject_GetBuffer(column.ptr(), &buffer.view, PyBUF_RECORDS_RO) != 0) throw py::error_already_set();
    buffer.held = true;
    const Py_buffer& view = buffer.view;
    if (view.ndim != 1) {
        throw py::type_error("a column is a buffer of one dimension, not " + std::to_string(view.ndim));
    }
    std::string_view format = view.format != nullptr ? view.format : "B";
    const bool littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    if (!format.empty() && (format[0] == '@' || format[0] == '=' || (format[0] == '<' && littleEndian))) {
        format.remove_prefix(1);
    }
    const auto refuse = [&] {
        throw py::type_error("a column's buffer holds integers, not items of format '" +
                             std::string(view.format != nullptr ? view.format : "B") + "'");
    };
    if (format.size() != 1) refuse();
    const char code = format[0];
    const std::size_t size = static_cast<std::size_t>(view.itemsize);
    if (std::string_view("bhilqn").find(code) != std::string_view::npos) {
        buffer.kind = Kind::Signed;
    } else if (std::string_view("BHILQN?").find(code) != std::string_view::npos) {
        buffer.kind = Kind::Unsigned;
    } else if (code == 'd' || code == 'f') {
        buffer.kind = Kind::Float;
    } else if (code == 'O' && size == sizeof(PyObject*)) {
        buffer.kind = Kind::Object;
    } else {
        refuse();
    }
    if (buffer.kind != Kind::Object && size != 1 && size != 2 && size != 4 && size != 8) refuse();
    if (buffer.kind == Kind::Float && size != sizeof(double) && size != sizeof(float)) refuse();
    return true;
}

// The integer of `size` bytes (1, 2, 4 or 8) at `at`, widened; copied, as a strided buffer's items
// need not be aligned.
template <bool isSigned>
auto integerAt(const char* at, std::size_t size) {
    using Wide = std::conditional_t<isSigned, long long, unsigned long long>;
    const auto load = [at](auto narrow) {
        std::memcpy(&narrow, at, sizeof narrow);
        return static_cast<Wide>(narrow);
    };
    switch (size) {
        case 1:
            return load(std::conditional_t<isSigned, std::int8_t, std::uint8_t>{});
        case 2:
            return load(std::conditional_t<isSigned, std::int16_t, std::uint16_t>{});
        case 4:
            return load(std::conditional_t<isSigned, std::int32_t, std::uint32_t>{});
        default:
            return load(std::conditional_t<isSigned, std::int64_t, std::uint64_t>{});
    }
}

// The bits of a whole number in a float, or Missing for NaN. A float that is not a whole number
// is refused as the single functions refuse it.
Cell floatCell(std::size_t type, double number, unsigned long long& bits) {
    if (std::isnan(number)) return Cell::Missing;
    if (std::isfinite(number) && number == std::floor(number)) {
        if (number >= -9.2e18 && number <= 9.2e18 && signedInRange(type, static_cast<long long>(number), bits)) {
            return Cell::Bits;
        }
        const py::object whole = py::reinterpret_steal<py::object>(PyLong_FromDouble(number));
        if (!whole) throw py::error_already_set();
        bits = bitsOf(type, whole);
        return Cell::Bits;
    }
    throw py::type_error("a " + std::string(gfxcommon::typeAt(type).name) +
                         " value is an int (or has __index__), not float (one that is not a whole number)");
}

// Calls start(count) with the number of cells, then visits each cell of `column` in order: visit(index, Cell::Bits,
// bits, nullptr) for a number, visit(index, Cell::Missing, 0, nullptr) for None or NaN, and visit(index, Cell::Object,
// 0, object) for any other object, which the visitor reads.
template <typename Start, typename Visit>
void forEachCell(std::size_t type, const char* name, py::handle column, Start&& start, Visit&& visit) {
    if (PyUnicode_Check(column.ptr()) || PyBytes_Check(column.ptr())) {
        throw py::type_error(std::string(name) + " is a column (a list, an array, a Series), not " + aTypeName(column) +
                             " of one cell");
    }
    BufferColumn buffer;
    py::object converted;
    bool isBuffer = takeBuffer(column, buffer);
    if (!isBuffer && PyObject_HasAttrString(column.ptr(), "to_numpy")) {
        // A Series or an Index: its values as an array, read as a buffer.
        converted = py::reinterpret_steal<py::object>(PyObject_CallMethod(column.ptr(), "to_numpy", nullptr));
        if (!converted) throw py::error_already_set();
        isBuffer = takeBuffer(converted, buffer);
        if (!isBuffer) column = converted;
    }
    if (isBuffer) {
        const Py_buffer& view = buffer.view;
        const auto count = static_cast<std::size_t>(view.shape[0]);
        const Py_ssize_t stride = view.strides != nullptr ? view.strides[0] : view.itemsize;
        const auto* at = static_cast<const char*>(view.buf);
        const std::size_t size = static_cast<std::size_t>(view.itemsize);
        start(count);
        for (std::size_t i = 0; i < count; ++i, at += stride) {
            unsigned long long bits = 0;
            switch (buffer.kind) {
                case Kind::Signed:
                case Kind::Unsigned: {
                    const bool inRange = buffer.kind == Kind::Signed
                                             ? signedInRange(type, integerAt<true>(at, size), bits)
                                             : unsignedInRange(type, integerAt<false>(at, size), bits);
                    if (!inRange) {
                        atIndex(name, i, [&] {
                            refuseOutOfRange(type, buffer.kind == Kind::Signed
                                                       ? std::to_string(integerAt<true>(at, size))
                                                       : std::to_string(integerAt<false>(at, size)));
                        });
                    }
                    visit(i, Cell::Bits, bits, nullptr);
                    break;
                }
                case Kind::Float: {
                    double number = 0;
                    if (size == sizeof(double)) {
                        std::memcpy(&number, at, sizeof number);
                    } else {
                        float narrow = 0;
                        std::memcpy(&narrow, at, sizeof narrow);
                        number = narrow;
                    }
                    const Cell cell = atIndex(name, i, [&] { return floatCell(type, number, bits); });
                    visit(i, cell, bits, nullptr);
                    break;
                }
                case Kind::Object: {
                    PyObject* object = nullptr;
                    std::memcpy(&object, at, sizeof object);
                    visit(i, object == nullptr || object == Py_None ? Cell::Missing : Cell::Object, 0, object);
                    break;
                }
            }
        }
        return;
    }
    const py::object cells =
        py::reinterpret_steal<py::object>(PySequence_Fast(column.ptr(), "a column is an iterable of values"));
    if (!cells) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
        PyErr_Clear();
        throw py::type_error(std::string(name) + " is a column (a list, an array, a Series or any iterable), not " +
                             aTypeName(column));
    }
    const auto count = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(cells.ptr()));
    start(count);
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* object = PySequence_Fast_GET_ITEM(cells.ptr(), static_cast<Py_ssize_t>(i));
        visit(i, object == Py_None ? Cell::Missing : Cell::Object, 0, object);
    }
}

// A cell's text as the command's number and text rules read it: its bytes, or nothing for an
// empty one (a missing value). UnicodeEncodeError (a lone surrogate) is refused as no number.
bool cellText(PyObject* object, std::string_view& text) {
    if (PyUnicode_Check(object)) {
        Py_ssize_t size = 0;
        const char* bytes = PyUnicode_AsUTF8AndSize(object, &size);
        if (bytes == nullptr) {
            PyErr_Clear();
            throw py::value_error("a text that is no UTF-8 (a lone surrogate) holds no value");
        }
        text = {bytes, static_cast<std::size_t>(size)};
        return true;
    }
    if (PyBytes_Check(object)) {
        text = {PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object))};
        return true;
    }
    return false;
}

// The value of an object cell for texts(): an int, a whole float or a number's text; Missing for
// NaN or an empty text.
Cell objectBits(std::size_t type, PyObject* object, unsigned long long& bits) {
    if (PyLong_CheckExact(object)) {
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(object, &overflow);
        if (overflow == 0 && !(number == -1 && PyErr_Occurred()) && signedInRange(type, number, bits)) {
            return Cell::Bits;
        }
        PyErr_Clear();
    } else if (PyFloat_Check(object)) {
        return floatCell(type, PyFloat_AS_DOUBLE(object), bits);
    } else if (PyUnicode_Check(object)) {
        std::string_view text;
        cellText(object, text);
        if (text.empty()) return Cell::Missing;
        const gfxcommon::Reading reading = gfxcommon::readNumber(type, text);
        if (!reading.bits) throw py::value_error(reading.error);
        bits = *reading.bits;
        return Cell::Bits;
    }
    bits = bitsOf(type, object);
    return Cell::Bits;
}

// The texts of the last values seen, by their bits: one str object for each, handed out again.
class SeenTexts {
public:
    static constexpr unsigned kBits = 8;
    SeenTexts() = default;
    SeenTexts(const SeenTexts&) = delete;
    SeenTexts& operator=(const SeenTexts&) = delete;
    ~SeenTexts() {
        for (const Slot& slot : slots_) Py_XDECREF(slot.text);
    }
    // A new reference to the text of `bits`, made by make() when it is not kept.
    template <typename Make>
    PyObject* textOf(unsigned long long bits, Make&& make) {
        // A column whose values rarely repeat stops asking, once that is clear.
        if (rarelyRepeats_) {
            PyObject* const text = make();
            if (text == nullptr) throw py::error_already_set();
            return text;
        }
        Slot& slot = slots_[static_cast<std::size_t>((bits * 0x9e3779b97f4a7c15ULL) >> (64 - kBits))];
        if (++asked_ == kAskedBeforeJudging) rarelyRepeats_ = 2 * made_ > asked_;
        if (slot.text == nullptr || slot.bits != bits) {
            ++made_;
            PyObject* const text = make();
            if (text == nullptr) throw py::error_already_set();
            Py_XDECREF(slot.text);
            slot.text = text;
            slot.bits = bits;
        }
        Py_INCREF(slot.text);
        return slot.text;
    }

private:
    static constexpr std::size_t kAskedBeforeJudging = 4096;
    std::size_t asked_ = 0;
    std::size_t made_ = 0;
    bool rarelyRepeats_ = false;
    struct Slot {
        unsigned long long bits = 0;
        PyObject* text = nullptr;
    };
    std::array<Slot, std::size_t{1} << kBits> slots_{};
};

Form formNamed(PyObject* form) {
    if (!PyUnicode_Check(form)) throw py::type_error(std::string("form= is a str, not ") + Py_TYPE(form)->tp_name);
    const char* const utf8 = PyUnicode_AsUTF8(form);
    if (utf8 == nullptr) PyErr_Clear();
    const std::string_view name = utf8 != nullptr ? utf8 : "";
    if (name == "single") return Form::Single;
    if (name == "flags") return Form::FlagSet;
    if (name == "called") return Form::Called;
    throw py::value_error("form=" + gfxcommon::shown(name) + " names no text; forms: single, flags or called");
}

// Runs `call`, which builds and returns a new reference, turning what it throws into the error set.
template <typename Call>
PyObject* calling(Call&& call) {
    try {
        return call();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (py::builtin_exception& error) {
        error.set_error();
    }
    return nullptr;
}

// The list of a column's results, one for each cell, made when the column's size is known.
class Results {
public:
    void start(std::size_t count) {
        // Its items are NULL until set; a list that is dropped half made releases those it holds.
        list_ = py::reinterpret_steal<py::object>(PyList_New(static_cast<Py_ssize_t>(count)));
        if (!list_) throw py::error_already_set();
    }
    // Takes the new reference `item` as the cell at `index`.
    void set(std::size_t index, PyObject* item) { PyList_SET_ITEM(list_.ptr(), static_cast<Py_ssize_t>(index), item); }
    PyObject* finish() { return list_.release().ptr(); }

private:
    py::object list_;
};

}  // namespace

PyObject* columnTexts(PyObject*, PyObject* const* args, std::size_t flags, PyObject* names) {
    return calling([&] {
        const Py_ssize_t count = PyVectorcall_NARGS(flags);
        const Py_ssize_t named = names != nullptr ? PyTuple_GET_SIZE(names) : 0;
        const bool formNamedAlone =
            named == 1 && PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(names, 0), "form") == 0;
        if (count < 2 || count + named > 3 || (named != 0 && !formNamedAlone)) {
            throw py::type_error("texts(Type, values, form='single') takes 2 or 3 arguments");
        }
        const std::size_t type = typeIndexOf(args[0]);
        const Form form = count + named == 3 ? formNamed(args[2]) : Form::Single;
        Results results;
        SeenTexts seen;
        char room[kRoom];
        forEachCell(
            type, "values", args[1], [&](std::size_t cells) { results.start(cells); },
            [&](std::size_t i, Cell cell, unsigned long long bits, PyObject* object) {
                if (cell == Cell::Object) cell = atIndex("values", i, [&] { return objectBits(type, object, bits); });
                if (cell == Cell::Missing) {
                    Py_INCREF(Py_None);
                    results.set(i, Py_None);
                    return;
                }
                results.set(i, seen.textOf(bits, [&] { return asciiText(render(form, type, bits, room)); }));
            });
        return results.finish();
    });
}

PyObject* columnValues(PyObject*, PyObject* const* args, Py_ssize_t count) {
    return calling([&] {
        if (count != 2) throw py::type_error("values(Type, cells) takes 2 arguments");
        const std::size_t type = typeIndexOf(args[0]);
        Results results;
        forEachCell(
            type, "cells", args[1], [&](std::size_t cells) { results.start(cells); },
            [&](std::size_t i, Cell cell, unsigned long long bits, PyObject* object) {
                if (cell == Cell::Object) {
                    cell = atIndex("cells", i, [&] {
                        std::string_view text;
                        if (!cellText(object, text)) return objectBits(type, object, bits);
                        if (text.empty()) return Cell::Missing;
                        const gfxcommon::Reading reading = gfxcommon::readText(type, text);
                        if (!reading.bits) throw py::value_error(reading.error);
                        bits = *reading.bits;
                        return Cell::Bits;
                    });
                }
                PyObject* const item =
                    cell == Cell::Missing ? (Py_INCREF(Py_None), Py_None) : PyLong_FromUnsignedLongLong(bits);
                if (item == nullptr) throw py::error_already_set();
                results.set(i, item);
            });
        return results.finish();
    });
}

}  // namespace gfxpy
