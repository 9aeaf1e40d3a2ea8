# Runs vqx render and vqx text over every page of a folder, as a reader would, and fails on the first
# page that either command refuses, crashes on or (in the sanitizer build) reports a memory error for.
# The width changes where lines break but never which words a page holds, so vqx text at a narrow
# and at a wide window must give the same words.
#
# cmake -DVQX=path/to/vqx -DPAGES=folder [-DOUT=scratch-folder] -P render_and_text_pages.cmake
# Without OUT the pictures go to the folder SCRATCH names (tests/support/scratch_folder.sh makes it).
if(NOT DEFINED OUT AND DEFINED ENV{SCRATCH})
  set(OUT "$ENV{SCRATCH}")
endif()
foreach(var VQX PAGES OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "render_and_text_pages.cmake needs -D${var}=...")
  endif()
endforeach()

get_filename_component(PAGES "${PAGES}" ABSOLUTE)
file(GLOB_RECURSE pages LIST_DIRECTORIES false "${PAGES}/*.htm" "${PAGES}/*.html")
list(SORT pages)
list(LENGTH pages count)
if(count EQUAL 0)
  message(FATAL_ERROR "no pages under ${PAGES}")
endif()
file(MAKE_DIRECTORY "${OUT}")

set(failures "")
function(run_vqx page label)
  execute_process(COMMAND "${VQX}" ${ARGN}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT code STREQUAL "0")
    set(failures "${failures}\n${page} (${label}): exit ${code}\n${err}" PARENT_SCOPE)
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The words of a text, one blank between each two.
function(words_of text result)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(STRIP "${text}" text)
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

foreach(page IN LISTS pages)
  file(RELATIVE_PATH name "${PAGES}" "${page}")
  string(MAKE_C_IDENTIFIER "${name}" id)
  foreach(width 300 800)
    set(png "${OUT}/${id}.${width}.png")
    file(REMOVE "${png}")
    run_vqx("${name}" "render --width ${width}" render "${page}" --width ${width} -o "${png}")
    if(EXISTS "${png}")
      file(READ "${png}" signature LIMIT 4 HEX)
      if(NOT signature STREQUAL "89504e47")
        set(failures "${failures}\n${name} (render --width ${width}): the output is no PNG")
      endif()
    else()
      set(failures "${failures}\n${name} (render --width ${width}): no output file")
    endif()
  endforeach()
  run_vqx("${name}" "text --width 300" text "${page}" --width 300)
  words_of("${run_output}" narrow)
  run_vqx("${name}" "text --width 1200" text "${page}" --width 1200)
  words_of("${run_output}" wide)
  if(NOT narrow STREQUAL wide)
    set(failures "${failures}\n${name}: vqx text gives other words at 300 pixels than at 1200")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "vqx render or vqx text failed:${failures}")
endif()
message(STATUS "vqx render and vqx text ran over ${count} pages")
