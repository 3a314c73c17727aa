# Warnings as errors on our own targets only; third-party headers stay out of it.
function(kelvo_target target)
    target_compile_features(${target} PUBLIC cxx_std_17)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
