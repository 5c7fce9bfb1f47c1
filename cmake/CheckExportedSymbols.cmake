# Compares the defined symbols of a shared object's dynamic symbol table with a reviewed list.
#
#   cmake -DREADELF=readelf -DLIBRARY=lib.so -DEXPECTED=abi/exported-symbols.txt \
#         -P cmake/CheckExportedSymbols.cmake
#
# Only symbols that other objects can bind to count: defined, and not LOCAL.
# The list holds "BINDING TYPE name" lines sorted by name; lines starting with '#' are comments.
# readelf reads ELF files of any architecture, so the same check serves the cross builds.
foreach(var READELF LIBRARY EXPECTED)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckExportedSymbols: ${var} is not set")
    endif()
endforeach()

execute_process(COMMAND "${READELF}" --dyn-syms --wide "${LIBRARY}"
    OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "CheckExportedSymbols: ${READELF} failed on ${LIBRARY}")
endif()

# Rows look like "  12: 0000000000002820    14 FUNC    GLOBAL DEFAULT   12 _ZN...".
string(REPLACE "\n" ";" rows "${table}")
set(actual "")
foreach(row IN LISTS rows)
    if(row MATCHES "^ *[0-9]+: +[0-9a-fA-F]+ +[0-9a-fx]+ +([A-Z_]+) +([A-Z_]+) +([A-Z_]+) +([A-Z0-9_]+) +([^ ]+)")
        # Undefined entries are imports; LOCAL ones (the section symbols that the ARM linker puts in
        # .dynsym) are not visible to other objects. Everything else is the interface.
        if(NOT CMAKE_MATCH_4 STREQUAL "UND" AND NOT CMAKE_MATCH_2 STREQUAL "LOCAL")
            list(APPEND actual "${CMAKE_MATCH_2} ${CMAKE_MATCH_1} ${CMAKE_MATCH_5}")
        endif()
    endif()
endforeach()
list(SORT actual)

file(STRINGS "${EXPECTED}" expected REGEX "^[^#]")
list(SORT expected)

set(missing ${expected})
list(REMOVE_ITEM missing ${actual})
set(unexpected ${actual})
list(REMOVE_ITEM unexpected ${expected})
list(LENGTH actual count)
if(missing OR unexpected)
    list(JOIN missing "\n  " missing_text)
    list(JOIN unexpected "\n  " unexpected_text)
    message(FATAL_ERROR "${LIBRARY}: the exported symbols differ from ${EXPECTED}\n"
        "missing:\n  ${missing_text}\nunexpected:\n  ${unexpected_text}")
endif()
message(STATUS "${LIBRARY}: ${count} exported symbols, as listed in ${EXPECTED}")
