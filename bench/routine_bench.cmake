timberhold_link(${name} engine_core)
