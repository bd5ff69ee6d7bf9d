# Reading texts of the application's catalogs (assets/i18n/*.json) at
# configure time, for the desktop entry and the AppStream metadata.

# vf_catalog_locale(<tag> <out>): the locale name the desktop entry and
# AppStream use for a catalog's tag ("de" -> "de", "zh-Hans" -> "zh_CN",
# "zh-Hant" -> "zh_TW").
function(vf_catalog_locale tag out)
  if(tag STREQUAL "zh-Hans")
    set(${out} "zh_CN" PARENT_SCOPE)
  elseif(tag STREQUAL "zh-Hant")
    set(${out} "zh_TW" PARENT_SCOPE)
  else()
    string(REPLACE "-" "_" name "${tag}")
    set(${out} "${name}" PARENT_SCOPE)
  endif()
endfunction()

# vf_catalog_text(<catalog file> <out> <key>...): the text under
# texts.<key>... of one catalog, empty when the catalog lacks it.
function(vf_catalog_text file out)
  file(READ "${file}" json)
  string(JSON text ERROR_VARIABLE missing GET "${json}" texts ${ARGN})
  if(missing)
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# vf_desktop_value(<text> <out>): a desktop-entry value (string escapes).
function(vf_desktop_value text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# vf_xml_text(<text> <out>): text escaped for XML character data and
# attribute values.
function(vf_xml_text text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# _vf_catalog_value(<mode> <catalog file> <out> <catalog key>...): the
# catalog's text for a line of the given mode (DESKTOP, KEYWORDS or XML),
# already escaped for it; empty when the catalog lacks it.
function(_vf_catalog_value mode file out)
  if(mode STREQUAL "KEYWORDS")
    vf_catalog_keywords("${file}" value ${ARGN})
  else()
    vf_catalog_text("${file}" text ${ARGN})
    if(text STREQUAL "")
      set(value "")
    elseif(mode STREQUAL "XML")
      vf_xml_text("${text}" value)
    else()
      vf_desktop_value("${text}" value)
    endif()
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# _vf_catalog_line(<mode> <name> <indent> <locale> <value> <out>): one line,
# in English when the locale is empty.
function(_vf_catalog_line mode name indent locale value out)
  if(mode STREQUAL "XML")
    if(locale STREQUAL "")
      set(line "${indent}<${name}>${value}</${name}>")
    else()
      set(line "${indent}<${name} xml:lang=\"${locale}\">${value}</${name}>")
    endif()
  elseif(locale STREQUAL "")
    set(line "${name}=${value}")
  else()
    set(line "${name}[${locale}]=${value}")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# _vf_catalog_lines(<out> <mode> <name> <indent> <catalog key>...): the
# English line, then one for every other catalog that has the text. Texts
# equal to English are left out, except keywords, which every catalog that
# has them all lists.
function(_vf_catalog_lines out mode name indent)
  _vf_catalog_value(${mode} "${VF_CATALOG_DIR}/en.json" english ${ARGN})
  if(english STREQUAL "")
    message(FATAL_ERROR "The English catalog lacks ${ARGN}")
  endif()
  _vf_catalog_line(${mode} "${name}" "${indent}" "" "${english}" lines)
  foreach(file ${VF_CATALOG_FILES})
    get_filename_component(tag "${file}" NAME_WE)
    if(tag STREQUAL "en")
      continue()
    endif()
    _vf_catalog_value(${mode} "${file}" value ${ARGN})
    if(value STREQUAL "" OR (NOT mode STREQUAL "KEYWORDS" AND value STREQUAL english))
      continue()
    endif()
    vf_catalog_locale("${tag}" locale)
    _vf_catalog_line(${mode} "${name}" "${indent}" "${locale}" "${value}" line)
    string(APPEND lines "\n${line}")
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# vf_catalog_desktop_lines(<out> <desktop key> <catalog key>...): the line
# "<desktop key>=<English>" followed by "<desktop key>[<locale>]=<text>" for
# every other catalog that has the text (where it differs from English).
function(vf_catalog_desktop_lines out desktop_key)
  _vf_catalog_lines(lines DESKTOP "${desktop_key}" "" ${ARGN})
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# vf_catalog_keywords(<catalog file> <out> <catalog key>...): the catalog's
# texts as a Keywords value ("Slideshow;Photos;"), empty when one is missing;
# each key is written with "/" between its parts.
function(vf_catalog_keywords file out)
  set(words "")
  foreach(key ${ARGN})
    string(REPLACE "/" ";" parts "${key}")
    vf_catalog_text("${file}" text ${parts})
    if(text STREQUAL "")
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    vf_desktop_value("${text}" value)
    string(REPLACE ";" "\\;" value "${value}")
    string(APPEND words "${value};")
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# vf_catalog_keyword_lines(<out> <catalog key>...): the Keywords line in
# English, then one for every other catalog that has all the texts.
function(vf_catalog_keyword_lines out)
  _vf_catalog_lines(lines KEYWORDS "Keywords" "" ${ARGN})
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# vf_catalog_xml_elements(<out> <element> <indent> <catalog key>...): the
# element with the English text, then one with xml:lang for every other
# catalog that has the text (where it differs from English).
function(vf_catalog_xml_elements out element indent)
  _vf_catalog_lines(lines XML "${element}" "${indent}" ${ARGN})
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
