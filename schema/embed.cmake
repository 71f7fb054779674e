# Writes OUT: a C++ file that holds the schema scripts as texts.
file(READ ${SRC}/sqlite.sql SQLITE_SQL)
file(READ ${SRC}/postgresql.sql PG_SQL)
file(WRITE ${OUT} "#include \"tavlo/schema.h\"\nnamespace tavlo {\nstd::string_view SchemaScript(std::string_view kind) {\n  if (kind == \"sqlite\") return R\"TAVLOSQL(${SQLITE_SQL})TAVLOSQL\";\n  if (kind == \"postgresql\") return R\"TAVLOSQL(${PG_SQL})TAVLOSQL\";\n  return {};\n}\n}  // namespace tavlo\n")
