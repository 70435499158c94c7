# The eight-lane kernel's object file is the only code compiled for AVX2. It must define nothing
# the rest of the program could also use: an inline function it emitted as well (a small helper
# that happened not to be inlined, say) is one the linker may pick for every caller, and the SSE2
# path would then run AVX2 instructions on a processor without them. Nor may it hold a fused
# multiply-add, which rounds differently from the SSE2 path.
#   cmake -DOBJECTS=<objects> -DNM=<nm> -DOBJDUMP=<objdump> -P CheckAvx2Kernel.cmake

foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND "${NM}" --defined-only --demangle "${object}"
        OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NM} could not read ${object}")
    endif()
    string(REPLACE "\n" ";" lines "${symbols}")
    set(kernels 0)
    foreach(line IN LISTS lines)
        # Upper-case types and u are symbols other object files can see.
        if(line MATCHES "^[0-9a-f]+ ([A-Zu]) (.*)$")
            if(CMAKE_MATCH_2 MATCHES "^void renderVoiceGroup<8>\\(")
                math(EXPR kernels "${kernels} + 1")
            else()
                message(SEND_ERROR "the AVX2 kernel also defines ${CMAKE_MATCH_2}")
            endif()
        endif()
    endforeach()
    if(NOT kernels EQUAL 1)
        message(SEND_ERROR "the AVX2 kernel's object file does not define renderVoiceGroup<8>")
    endif()

    execute_process(COMMAND "${OBJDUMP}" --disassemble "${object}"
        OUTPUT_VARIABLE code RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} could not read ${object}")
    endif()
    if(code MATCHES "[ \t](vfn?m(add|sub)[0-9a-z]*)[ \t]")
        message(SEND_ERROR "the AVX2 kernel holds a fused multiply-add (${CMAKE_MATCH_1})")
    endif()
    if(NOT code MATCHES "%ymm")
        message(SEND_ERROR "the AVX2 kernel does not use the eight-lane registers")
    endif()
endforeach()
