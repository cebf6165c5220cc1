# Plays the real play scene through the host's script player: the whole host library is linked.
timberhold_link(${name} timberhold_app)
target_compile_definitions(${name} PRIVATE SIM_BENCH_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/sim_bench.jsonl")
set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
