// Build-time product data of the program's panel. Every panel's program is linked with its own
// definitions (config/product.cpp.in), so nothing that includes this header depends on the panel.
#pragma once

#include <string_view>

namespace tavro::product {

extern const std::string_view panel;
extern const std::string_view panel_host;
extern const std::string_view maker_domain;
// The maker's name in Persian script, as the catalog finds it in program paths and publishers.
extern const std::string_view maker_name_fa;
extern const std::string_view globe_host;
extern const std::string_view panel_start_address;

extern const std::string_view product_name;
extern const std::string_view version;
extern const std::string_view identifier;
extern const std::string_view display_name_en;
extern const std::string_view display_name_fa;

// Package information.
extern const std::string_view package_name;
extern const std::string_view description;
extern const std::string_view authors;

// Shared sign-in: the credential-store service (the maker's domain reversed) and the web service.
extern const std::string_view signin_service;
extern const std::string_view signin_base;

// Build-machine folder: the embedded assets' sources (not read at run time).
extern const std::string_view frontend_dir;

}  // namespace tavro::product
