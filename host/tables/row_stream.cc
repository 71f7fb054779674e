/*
 * Hands out the rows of a result one at a time, either straight from the engine or from blocks
 * held in memory when read_ahead_ is above 1. Start takes the result and maps its columns, and
 * each Next loads one row into the mapping's buffer. Rows are drawn from ahead_ first, then from
 * next_, then from rows_. The Texts methods look into the held blocks without moving the current
 * row.
 */
#include "host/tables/row_stream.h"

#include "tavlo/ascii.h"

namespace tavlo {

RowStream::RowStream()
    : ahead_(std::make_unique<HeldRows>()), next_(std::make_unique<HeldRows>()) {}

// Start clears neither the held blocks nor the end status, so Reset must come before it if an
// earlier result was left unfinished.
void RowStream::Reset() {
  rows_.reset();
  ahead_->Clear();
  next_->Clear();
  next_read_ = false;
  end_status_ = Status::Ok();
}

void RowStream::Start(std::unique_ptr<ResultSet> rows, const RowMapping& mapping) {
  rows_ = std::move(rows);
  mapping.MapColumns(*rows_, &map_);
}

bool RowStream::Next(const RowMapping& mapping, FirstFailure* fault, Status* end) {
  bool row = ahead_->Next().found;
  // Checked before rows_, because filling next_ may already have ended and dropped the result
  // while its rows still wait to be handed out.
  if (!row && next_read_) {
    row = ReadRowsAhead(mapping);
  } else if (!row && rows_ != nullptr) {
    if (read_ahead_ > 1) {
      row = ReadRowsAhead(mapping);
    } else if (Found next = rows_->Next(); next) {
      // A row read directly counts as a block of its own.
      ++block_;
      mapping.Load(*rows_, map_, fault);
      return true;
    } else {
      end_status_ = std::move(next.status);
      rows_.reset();
    }
  }
  if (row) {
    mapping.Load(*ahead_, map_, fault);
    return true;
  }
  *end = end_status_;
  // The end status is handed out once; a further call reports Ok.
  end_status_ = Status::Ok();
  return false;
}

// Needs a live rows_. With read_ahead_ 3 and five rows, the first block takes three; the second
// takes two, meets the end and drops rows_. A failure is kept in end_status_ until the held rows
// are used up.
void RowStream::ReadBlock(const RowMapping& mapping, HeldRows* block) {
  std::vector<std::string> names;
  for (size_t i = 0; i < map_.size(); ++i) names.push_back(rows_->ColumnName(static_cast<int>(i)));
  std::vector<Value::Kind> kinds = mapping.HeldKinds(map_);
  block->Reset(std::move(names));
  while (block->rows() < read_ahead_) {
    if (Found next = rows_->Next(); !next) {
      end_status_ = std::move(next.status);
      rows_.reset();
      break;
    }
    block->AddRow(*rows_, kinds);
  }
}

bool RowStream::ReadRowsAhead(const RowMapping& mapping) {
  if (next_read_) {
    std::swap(ahead_, next_);
    next_->Clear();
    next_read_ = false;
  } else {
    ReadBlock(mapping, ahead_.get());
  }
  ++block_;
  return ahead_->Next().found;
}

std::vector<std::string> RowStream::TextsAhead(const RowMapping& mapping,
                                               std::string_view column) const {
  // Starts after the current row. The sum wraps to 0 when the position is the largest size_t,
  // which means no row is current.
  size_t from = ahead_->position() + 1;
  if (from == 0) return {};
  return TextsOf(mapping, *ahead_, from, column);
}

std::vector<std::string> RowStream::TextsOfBlock(const RowMapping& mapping,
                                                 std::string_view column) const {
  if (ahead_->rows() == 0 || ahead_->position() >= ahead_->rows()) return {};
  return TextsOf(mapping, *ahead_, 0, column);
}

// May read from the engine, but only once per block: next_read_ makes later calls reuse the block.
std::vector<std::string> RowStream::TextsOfNextBlock(const RowMapping& mapping,
                                                     std::string_view column) {
  if (ahead_->rows() == 0 || ahead_->position() >= ahead_->rows()) return {};
  if (!next_read_) {
    if (rows_ == nullptr || read_ahead_ <= 1) return {};
    ReadBlock(mapping, next_.get());
    next_read_ = true;
  }
  return TextsOf(mapping, *next_, 0, column);
}

std::vector<std::string> RowStream::TextsOf(const RowMapping& mapping, const HeldRows& block,
                                            size_t from, std::string_view column) const {
  const TableDesc& desc = mapping.desc();
  std::vector<std::string> out;
  if (from >= block.rows()) return out;
  for (size_t i = 0; i < map_.size(); ++i) {
    if (map_[i] < 0 || !SameName(desc.fields[map_[i]].column, column)) continue;
    const FieldDesc& f = desc.fields[map_[i]];
    const size_t room = TextWidth(f);
    const size_t bytes = f.kind == FieldKind::kText ? f.size - 1 : f.size;
    for (size_t r = from; r < block.rows(); ++r) {
      const Value& v = block.Cell(r, static_cast<int>(i));
      // Cuts as RowMapping::Load does, so the texts match what the buffer will hold.
      out.emplace_back(v.s.substr(0, Utf8CharCut(v.s, room, bytes)));
    }
    break;
  }
  return out;
}

}  // namespace tavlo
