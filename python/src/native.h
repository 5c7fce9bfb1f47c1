// What the extension's sources share: a Python object's type and bits as the package reads them,
// and the texts rendered for them.

#ifndef KORVANE_GRAPHICS_COMMON_PYTHON_NATIVE_H
#define KORVANE_GRAPHICS_COMMON_PYTHON_NATIVE_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace gfxpy {

namespace py = pybind11;

// The index of `made`, which must be one of the package's classes; TypeError else.
std::size_t typeIndexOf(py::handle made);

// The bit pattern of `value` for the type at `type`: whatever operator.index takes, 0 ... 2^64 - 1
// for the 64-bit type and -2^31 ... 2^32 - 1 for the others; TypeError for anything else,
// OverflowError out of range. A message never formats the value itself.
unsigned long long bitsOf(std::size_t type, py::handle value);

// Whether `number`, a whole number, is in the type's range (as bitsOf reads it); its bits if so.
bool signedInRange(std::size_t type, long long number, unsigned long long& bits);
bool unsignedInRange(std::size_t type, unsigned long long number, unsigned long long& bits);
// Raises the OverflowError of a number out of the type's range, `shown` saying which.
[[noreturn]] void refuseOutOfRange(std::size_t type, const std::string& shown);

// "a list", "an int": what a refused object is, without formatting the object itself, which may
// be a list of a million items or an int of a million digits.
std::string aTypeName(py::handle value);

// The texts a value renders to.
enum class Form { Single, FlagSet, Hex, Name, Called };
// Room for any of them.
inline constexpr std::size_t kRoom = 2048;
// The text of `form` for the bits, written in `room` (kRoom bytes) or naming a member; for
// Form::Name, empty when no member has the value.
std::string_view render(Form form, std::size_t type, unsigned long long bits, char* room);

// An ASCII text as a new str.
PyObject* asciiText(std::string_view text);

// texts(Type, values, form) and values(Type, cells): a column in one call.
PyObject* columnTexts(PyObject* self, PyObject* const* args, std::size_t flags, PyObject* names);
PyObject* columnValues(PyObject* self, PyObject* const* args, Py_ssize_t count);

}  // namespace gfxpy

#endif  // KORVANE_GRAPHICS_COMMON_PYTHON_NATIVE_H
