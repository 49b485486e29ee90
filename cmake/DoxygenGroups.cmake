# Doxygen's input filter: cmake -P DoxygenGroups.cmake <file> prints the file;
# in a public header under include/qova/<library>/, each class, struct and
# enumeration declared at namespace level gets "@ingroup <library>" at the
# end of its comment (subfolders included), so every type, new ones included,
# lands in its library's module page, which <qova/<Library>.hpp> defines. A
# header that belongs to another library than its folder's says so in a
# comment ("Part of QOVA::text.") and goes to that library's group. Anything else is printed unchanged. No line is added,
# so line numbers stay right.
cmake_minimum_required(VERSION 3.20)

set(file ${CMAKE_ARGV3})
if(NOT file MATCHES "include/qova/([a-z]+)/.+\\.hpp$")
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${file})
  return()
endif()
set(group ${CMAKE_MATCH_1})

file(READ ${file} text)
# A header of another library in that folder says so: "Part of QOVA::text."
if(text MATCHES "Part of QOVA::([a-z]+)\\.")
  set(group ${CMAKE_MATCH_1})
endif()
# The last comment line before a declaration at column 0 (a template line
# between them allowed) that opens a definition, not a forward declaration.
string(REGEX REPLACE "(\n///[^\n]*)(\n(template[^\n]*\n)?(class|struct|enum class|enum) [A-Za-z_][^;\n]*\n)"
       "\\1 @ingroup ${group}\\2" text "${text}")
string(SHA1 name ${file})
set(folder $ENV{QOVA_DOCS_OUTPUT})
if(NOT folder)
  set(folder ${CMAKE_CURRENT_BINARY_DIR})
endif()
set(copy ${folder}/qova-doxygen-${name}.hpp)
file(WRITE ${copy} "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${copy})
file(REMOVE ${copy})
