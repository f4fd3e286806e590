include(${CMAKE_CURRENT_LIST_DIR}/../system_headers.cmake)
meshprobe_system_headers(nlohmann_json::nlohmann_json nlohmann)
