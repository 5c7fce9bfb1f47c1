# Writes OUTPUT: the page PAGE with the module's script MODULE (WebAssembly embedded) in place of
# its placeholder, so that the page is one file.
file(READ "${PAGE}" page)
file(READ "${MODULE}" module)
string(FIND "${page}" "/*MODULE*/" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no /*MODULE*/ placeholder")
endif()
string(LENGTH "/*MODULE*/" placeholderLength)
string(SUBSTRING "${page}" 0 ${at} before)
math(EXPR after "${at} + ${placeholderLength}")
string(SUBSTRING "${page}" ${after} -1 rest)
file(WRITE "${OUTPUT}" "${before}${module}${rest}")
