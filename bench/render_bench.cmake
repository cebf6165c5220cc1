# The demo scene uses game components (the billboard), so the whole host library is linked.
timberhold_link(${name} timberhold_app)
