cmake_minimum_required(VERSION 3.20)
# Fails when a source of a lower layer includes a Qt header or a header of platform/gui: those
# layers build and run without Qt. Fails too when one of their library sources writes a diagnostic
# to the standard error stream itself instead of through the log filter (LGdiagnostic; below the
# filter, the platform layer's SYdiagnostic, which the filter hooks); tests and developer tools are not
# the library.
# Run as: cmake -DROOT=<source tree> -P check_layers.cmake
set(lower base config objects dicom imageio gp platform/sys OB_DB netfile)
file(GLOB gui_headers RELATIVE ${ROOT}/platform/gui ${ROOT}/platform/gui/*.h)
set(offences "")
foreach(layer IN LISTS lower)
  file(GLOB_RECURSE sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.inc)
  foreach(f IN LISTS sources)
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" name "${line}")
      get_filename_component(leaf "${name}" NAME)
      if(name MATCHES "^Qt[A-Za-z]*(/|$)" OR name MATCHES "^Q[A-Z][A-Za-z]*$" OR leaf IN_LIST gui_headers)
        file(RELATIVE_PATH rel ${ROOT} ${f})
        string(APPEND offences "  ${rel}: ${name}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "lower layers include Qt or platform/gui headers:\n${offences}")
endif()

set(direct "")
foreach(layer IN LISTS lower)
  file(GLOB_RECURSE sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.inc)
  foreach(f IN LISTS sources)
    file(RELATIVE_PATH rel ${ROOT} ${f})
    if(rel MATCHES "/(tests|tools|testing)/" OR rel STREQUAL "base/LGlog.cpp" OR rel STREQUAL "platform/sys/SYdiagnostic.cpp")
      continue()
    endif()
    file(STRINGS ${f} writes REGEX "fprintf\\(stderr|std::cerr|perror\\(|fputs\\([^;]*stderr\\)")
    foreach(line IN LISTS writes)
      string(STRIP "${line}" line)
      string(APPEND direct "  ${rel}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(direct)
  message(FATAL_ERROR "lower layers write diagnostics around the log filter:\n${direct}")
endif()

# Commands by name: the command maps, toolbar tables and popups of the user-interface modules name their
# command ids (ui/QnUIcommandIds.h, which tools/cmdgen writes from the command lists). Fails on a raw
# number where a command id is expected (a command map entry, a command sent or posted, a toolbar button,
# a popup entry), and on a number of the table's command range anywhere in their code (comments and the
# dialog templates' control ids aside), which is how a command number in a switch or a comparison shows.
set(command_dirs viewer ui selection app graphics reports)
file(STRINGS ${ROOT}/ui/QnUIcommandIds.h id_lines REGEX "^inline constexpr uint32_t ID_[A-Z0-9_]+ = [0-9]+;")
set(range_ids "")
foreach(line IN LISTS id_lines)
  string(REGEX REPLACE "^inline constexpr uint32_t ID_[A-Z0-9_]+ = ([0-9]+);.*" "\\1" value "${line}")
  # Below 30000 the ids share their numbers with strings, dialogs and controls: only the call rule.
  if(value GREATER_EQUAL 30000)
    list(APPEND range_ids ${value})
  endif()
endforeach()
if(NOT range_ids)
  message(FATAL_ERROR "ui/QnUIcommandIds.h names no command id")
endif()
# A literal where the call takes a command id; the menu calls that may address by position only with
# four digits or more.
set(command_calls
    "QnCmd(Range|Update|UpdateRange)?(<[^>]*>)?\\([ ]*[0-9]"
    "(^|[^A-Za-z0-9_])(onCommand|onCommandRange|onUpdate|SendCommand|SetDropDownButton|CommandToIndex|SetButtonImage|SetCommand|SetCheckCommand|QnCmdUI)\\([ ]*[0-9]"
    "WM_COMMAND,[ ]*[0-9]"
    "\\{[ ]*\"ID_[A-Z0-9_]+\",[ ]*[0-9]"
    "(AppendMenu|remove)\\([ ]*\\{?[^,)]*,?[ ]*[0-9][0-9][0-9][0-9]"
    "InsertMenu\\([^,]*,[^,]*,[ ]*[0-9]"
    "(RemoveMenu|EnableMenuItem|CheckMenuItem|CheckMenuRadioItem|SetDefaultItem|ModifyMenuText|SetItemIcon|GetMenuState)\\([ ]*[0-9][0-9][0-9][0-9]")
set(raw_commands "")
foreach(dir IN LISTS command_dirs)
  file(GLOB_RECURSE sources ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  foreach(f IN LISTS sources)
    file(RELATIVE_PATH rel ${ROOT} ${f})
    if(rel MATCHES "/tests/" OR rel STREQUAL "ui/QnUIcommandIds.h")
      continue()
    endif()
    file(STRINGS ${f} lines REGEX "[0-9][0-9]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "//.*$" "" code "${line}")
      set(hit "")
      foreach(pattern IN LISTS command_calls)
        if(code MATCHES "${pattern}")
          set(hit "${code}")
        endif()
      endforeach()
      if(NOT hit AND NOT code MATCHES "IDC_[A-Z0-9_]*[ ]*=")
        string(REGEX MATCHALL "(^|[^A-Za-z0-9_.])[0-9][0-9][0-9][0-9][0-9]($|[^A-Za-z0-9_.])" numbers "${code}")
        foreach(n IN LISTS numbers)
          string(REGEX REPLACE "[^0-9]" "" n "${n}")
          if(n IN_LIST range_ids)
            set(hit "${code}")
          endif()
        endforeach()
      endif()
      if(hit)
        string(STRIP "${hit}" hit)
        string(APPEND raw_commands "  ${rel}: ${hit}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(raw_commands)
  message(FATAL_ERROR "raw command numbers where a command's name belongs (ui/QnUIcommandIds.h):\n${raw_commands}")
endif()
