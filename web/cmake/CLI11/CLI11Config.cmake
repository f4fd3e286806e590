include(${CMAKE_CURRENT_LIST_DIR}/../system_headers.cmake)
meshprobe_system_headers(CLI11::CLI11 CLI)
