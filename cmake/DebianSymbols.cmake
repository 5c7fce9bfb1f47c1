# Writes the Debian symbols file of the shared object: its SONAME, the package that holds it, and
# each symbol it exports with the version that brought it.
#
#   cmake -DNM=nm -DOBJECT=lib.so -DPACKAGE=name -DVERSION=1.0.0 -DOUTPUT=symbols -P DebianSymbols.cmake
foreach(var NM OBJECT PACKAGE VERSION OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "DebianSymbols: ${var} is not set")
    endif()
endforeach()
execute_process(COMMAND "${NM}" -D --defined-only "${OBJECT}" OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" rows "${listed}")
set(symbols "")
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^.* " "" symbol "${row}")
    list(APPEND symbols "${symbol}")
endforeach()
list(SORT symbols)
get_filename_component(soname "${OBJECT}" NAME)
set(text "${soname} ${PACKAGE} #MINVER#\n")
foreach(symbol IN LISTS symbols)
    string(APPEND text " ${symbol}@Base ${VERSION}\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
