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

# vf_catalog_desktop_lines(<out> <desktop key> <catalog key>...): the line
# "<desktop key>=<English>" followed by "<desktop key>[<locale>]=<text>" for
# every other catalog that has the text (where it differs from English).
function(vf_catalog_desktop_lines out desktop_key)
  vf_catalog_text("${VF_CATALOG_DIR}/en.json" english ${ARGN})
  if(english STREQUAL "")
    message(FATAL_ERROR "The English catalog has no text ${ARGN}")
  endif()
  vf_desktop_value("${english}" value)
  set(lines "${desktop_key}=${value}")
  foreach(file ${VF_CATALOG_FILES})
    get_filename_component(tag "${file}" NAME_WE)
    if(tag STREQUAL "en")
      continue()
    endif()
    vf_catalog_text("${file}" text ${ARGN})
    if(NOT text STREQUAL "" AND NOT text STREQUAL english)
      vf_catalog_locale("${tag}" locale)
      vf_desktop_value("${text}" value)
      string(APPEND lines "\n${desktop_key}[${locale}]=${value}")
    endif()
  endforeach()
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
  vf_catalog_keywords("${VF_CATALOG_DIR}/en.json" words ${ARGN})
  if(words STREQUAL "")
    message(FATAL_ERROR "The English catalog lacks a keyword of ${ARGN}")
  endif()
  set(lines "Keywords=${words}")
  foreach(file ${VF_CATALOG_FILES})
    get_filename_component(tag "${file}" NAME_WE)
    if(tag STREQUAL "en")
      continue()
    endif()
    vf_catalog_keywords("${file}" words ${ARGN})
    if(NOT words STREQUAL "")
      vf_catalog_locale("${tag}" locale)
      string(APPEND lines "\nKeywords[${locale}]=${words}")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# vf_catalog_xml_elements(<out> <element> <indent> <catalog key>...): the
# element with the English text, then one with xml:lang for every other
# catalog that has the text (where it differs from English).
function(vf_catalog_xml_elements out element indent)
  vf_catalog_text("${VF_CATALOG_DIR}/en.json" english ${ARGN})
  if(english STREQUAL "")
    message(FATAL_ERROR "The English catalog has no text ${ARGN}")
  endif()
  vf_xml_text("${english}" value)
  set(lines "${indent}<${element}>${value}</${element}>")
  foreach(file ${VF_CATALOG_FILES})
    get_filename_component(tag "${file}" NAME_WE)
    if(tag STREQUAL "en")
      continue()
    endif()
    vf_catalog_text("${file}" text ${ARGN})
    if(NOT text STREQUAL "" AND NOT text STREQUAL english)
      vf_catalog_locale("${tag}" locale)
      vf_xml_text("${text}" value)
      string(APPEND lines "\n${indent}<${element} xml:lang=\"${locale}\">${value}</${element}>")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
