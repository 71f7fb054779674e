/*
 * Builds one SELECT from the table's key fields, binds their current buffer values and loads the
 * row found. With the cache on, the loaded fields' bytes are kept under those values, so a repeat
 * is a copy into the buffer.
 */
#include "host/tables/key_fetch.h"

#include <cstring>
#include <memory>

namespace tavlo {

Status KeyFetch::Fetch(Engine& engine, const RowMapping& mapping, FirstFailure* fault,
                       bool* found) {
  *found = false;
  const TableDesc& desc = mapping.desc();
  params_.clear();
  // Built once and reused, so one KeyFetch must stay with one table's description.
  if (sql_.empty()) {
    sql_ = std::string("SELECT * FROM ") + desc.name;
    const char* joint = " WHERE ";
    for (size_t i = 0; i < desc.field_count; ++i) {
      if (!desc.fields[i].key) continue;
      sql_ += joint;
      sql_ += desc.fields[i].column;
      sql_ += " = ?";
      joint = " AND ";
    }
    sql_ += " LIMIT 1";
  }
  for (size_t i = 0; i < desc.field_count; ++i) {
    if (!desc.fields[i].key) continue;
    params_.emplace_back();
    mapping.FieldValue(desc.fields[i], &params_.back());
  }
  std::string key;
  if (cache_) {
    for (const Value& v : params_) {
      std::string text = v.kind == Value::Kind::kText ? v.s : std::to_string(v.i);
      // The length keeps adjoining values apart: "AB","C" and "A","BC" would otherwise both join
      // to "ABC".
      key += std::to_string(static_cast<int>(v.kind)) + ":" + std::to_string(text.size()) + ":";
      key += text;
    }
    auto hit = fetched_.find(key);
    if (hit != fetched_.end()) {
      // A remembered miss leaves *found false and the buffer untouched.
      if (!hit->second.found) return Status::Ok();
      char* base = static_cast<char*>(mapping.record());
      size_t at = 0;
      for (int i : hit->second.fields) {
        const FieldDesc& f = desc.fields[i];
        std::memcpy(base + f.offset, hit->second.bytes.data() + at, f.size);
        at += f.size;
      }
      *found = true;
      return Status::Ok();
    }
  }
  std::unique_ptr<ResultSet> rows;
  Status s = engine.Query(sql_, params_, &rows);
  if (!s.ok()) return s;
  if (Found row = rows->Next(); !row) {
    if (!row.status.ok()) return row.status;
    // Only a clean end of rows is remembered as a miss; an error returns above, so the next fetch
    // asks again.
    if (cache_) fetched_[key] = Fetched();
    return Status::Ok();
  }
  mapping.MapColumns(*rows, &map_);
  mapping.Load(*rows, map_, fault);
  if (cache_) {
    Fetched& entry = fetched_[key];
    entry.found = true;
    // Copied after Load(), so a hit repeats neither the conversion nor the noting of unfit values.
    const char* base = static_cast<const char*>(mapping.record());
    for (int i : map_) {
      if (i < 0) continue;
      entry.fields.push_back(i);
      entry.bytes.append(base + desc.fields[i].offset, desc.fields[i].size);
    }
  }
  *found = true;
  return Status::Ok();
}

}  // namespace tavlo
