# Display names of each panel the shell can be built for: English, then Persian.
set(TAVRO_PANELS
  pixel-atelier file-manager terminal system-monitor security-suite remote-desktop dorvel-desktop)

set(TAVRO_NAME_EN_pixel-atelier  "Pixel Atelier")
set(TAVRO_NAME_FA_pixel-atelier  "کارگاه پیکسل")
set(TAVRO_NAME_EN_file-manager   "File Manager")
set(TAVRO_NAME_FA_file-manager   "مدیر فایل")
set(TAVRO_NAME_EN_terminal       "Terminal")
set(TAVRO_NAME_FA_terminal       "ترمینال")
set(TAVRO_NAME_EN_system-monitor "System Monitor")
set(TAVRO_NAME_FA_system-monitor "پایشگر سیستم")
set(TAVRO_NAME_EN_security-suite "Security Suite")
set(TAVRO_NAME_FA_security-suite "مجموعه امنیتی")
set(TAVRO_NAME_EN_remote-desktop "Remote Desktop")
set(TAVRO_NAME_FA_remote-desktop "میز کار از راه دور")
set(TAVRO_NAME_EN_dorvel-desktop "Dorvel Desktop")
set(TAVRO_NAME_FA_dorvel-desktop "دورول دسکتاپ")

if(NOT TAVRO_PANEL IN_LIST TAVRO_PANELS)
  message(FATAL_ERROR "unknown panel '${TAVRO_PANEL}'; one of: ${TAVRO_PANELS}")
endif()
