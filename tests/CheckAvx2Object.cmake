# An object file compiled for AVX2 (the synthesizer's eight-lane voice kernel, the effects' kernels)
# is the only code built for it. It must define nothing but its entry points: an inline function it
# emitted as well (a small helper that happened not to be inlined, say) is one the linker may pick
# for every caller, and the SSE2 paths would then run AVX2 instructions on a processor without
# them. Nor may it hold a fused multiply-add, which rounds differently from the SSE2 paths.
#   cmake -DOBJECTS=<objects> -DENTRIES=<demangled names without arguments, comma-separated>
#         -DNM=<nm> -DOBJDUMP=<objdump> -P CheckAvx2Object.cmake

cmake_policy(SET CMP0057 NEW)
string(REPLACE "," ";" ENTRIES "${ENTRIES}")

foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND "${NM}" --defined-only --demangle "${object}"
        OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NM} could not read ${object}")
    endif()
    string(REPLACE "\n" ";" lines "${symbols}")
    set(found "")
    foreach(line IN LISTS lines)
        # Upper-case types and u are symbols other object files can see.
        if(line MATCHES "^[0-9a-f]+ ([A-Zu]) (.*)$")
            set(name "${CMAKE_MATCH_2}")
            set(known FALSE)
            foreach(entry IN LISTS ENTRIES)
                string(FIND "${name}" "${entry}(" at)
                if(at EQUAL 0 OR name MATCHES "^void ${entry}\\(")
                    set(known TRUE)
                    list(APPEND found "${entry}")
                endif()
            endforeach()
            if(NOT known)
                message(SEND_ERROR "${object} also defines ${name}")
            endif()
        endif()
    endforeach()
    foreach(entry IN LISTS ENTRIES)
        if(NOT entry IN_LIST found)
            message(SEND_ERROR "${object} does not define ${entry}")
        endif()
    endforeach()

    execute_process(COMMAND "${OBJDUMP}" --disassemble "${object}"
        OUTPUT_VARIABLE code RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} could not read ${object}")
    endif()
    if(code MATCHES "[ \t](vfn?m(add|sub)[0-9a-z]*)[ \t]")
        message(SEND_ERROR "${object} holds a fused multiply-add (${CMAKE_MATCH_1})")
    endif()
    if(NOT code MATCHES "%ymm")
        message(SEND_ERROR "${object} does not use the eight-lane registers")
    endif()
endforeach()
