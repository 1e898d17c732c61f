# Reads config/build.json and writes build_config.h with one constexpr per key.
set(QV_CONFIG_FILE "${PROJECT_SOURCE_DIR}/config/build.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QV_CONFIG_FILE}")
file(READ "${QV_CONFIG_FILE}" _qv_config_json)

set(_qv_keys product_name version description app_identifier fallback_passphrase
    device_passphrase_prefix scramble_key default_admin_password maker_name maker_monogram
    maker_description helpline email address website)

set(_qv_body "")
foreach(_key IN LISTS _qv_keys)
  string(JSON _value GET "${_qv_config_json}" "${_key}")
  string(REPLACE "\\" "\\\\" _value "${_value}")
  string(REPLACE "\"" "\\\"" _value "${_value}")
  string(APPEND _qv_body "inline constexpr std::string_view ${_key} = \"${_value}\";\n")
endforeach()

set(QV_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
file(CONFIGURE OUTPUT "${QV_GENERATED_DIR}/build_config.h" CONTENT
"// Generated from config/build.json by cmake/BuildConfig.cmake. Do not edit.
#pragma once
#include <string_view>
namespace qv::build_config {
${_qv_body}}  // namespace qv::build_config
" @ONLY)
