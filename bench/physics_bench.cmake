# Links our physics layer, and Bullet itself for the bare world it is measured against.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
timberhold_link(${name} engine_physics)
target_link_libraries(${name} PRIVATE PkgConfig::BULLET)
