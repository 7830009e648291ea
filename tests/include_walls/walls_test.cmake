# The walls' check on a small tree that breaks each rule once, beside includes that keep them:
# each break is named, and nothing that keeps the rules is.
# A table whose line names a folder below it is refused too.
#   cmake -DCHECK=<include_walls.cmake> -DTREE=<tree> -DUNORDERED=<tree> -P walls_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREE} -P ${CHECK}
                RESULT_VARIABLE failed ERROR_VARIABLE said OUTPUT_QUIET)
if(NOT failed)
  message(FATAL_ERROR "The check let a tree with broken walls through")
endif()
foreach(expected
    "low/up.cpp: \"high/high.h\": low may not use high"
    "high/peek.cpp: \"low/inner.h\" is not in the face of low"
    "high/bare.cpp: \"low.h\" is not named from the source root"
    "stray/lost.cpp: its folder stray has no line"
    "low/angle.cpp: <high/high.h> is the project's own"
    "low/tight.cpp: \"high/high.h\": low may not use high"
    "low/other.hpp: \"high/high.h\": low may not use high")
  string(FIND "${said}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The check did not say: ${expected}\nIt said:\n${said}")
  endif()
endforeach()
foreach(kept "high/high.cpp" "low/low.h" "out/made.cpp")
  string(FIND "${said}" "${kept}:" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The check refused ${kept}, which keeps the walls:\n${said}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${UNORDERED} -P ${CHECK}
                RESULT_VARIABLE failed ERROR_VARIABLE said OUTPUT_QUIET)
string(FIND "${said}" "high uses low, whose line is not above it" at)
if(NOT failed OR at EQUAL -1)
  message(FATAL_ERROR "The check let a table through whose line names a folder below it:\n${said}")
endif()
