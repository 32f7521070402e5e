// A static cursor over rows read whole: moving both ways, positions and
// pages, bookmarks (the row's number in the storage, stable under filters
// and sorts), searching, filtering and sorting in memory, copies sharing
// the rows, and editing written back to the one table the rows come from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/Database.h"
#include "db/ResultSet.h"

namespace db {

class Recordset {
 public:
  enum EditMode { kEditNone = 0, kEditInProgress = 1, kEditAdd = 2 };
  static constexpr long kPosUnknown = -1, kPosBof = -2, kPosEof = -3;

  // Runs `sql` on `database` and keeps its rows. A statement without rows
  // succeeds and leaves the set closed (`*hadRows` false).
  bool open(const std::shared_ptr<Database>& database, const std::string& sql,
            const std::vector<Value>& params, long maxRecords, bool* hadRows);
  // Holds rows read elsewhere (a file, a command).
  void adopt(std::shared_ptr<ResultSet> rows, std::shared_ptr<Database> database, std::string sql = {});
  void close();
  bool isOpen() const { return m_rows != nullptr; }

  bool bof() const;
  bool eof() const;
  bool moveFirst();
  bool moveLast();
  bool moveNext();
  bool movePrevious();
  // Moves `count` rows from the row of `startBookmark` (0: the current row).
  bool move(long count, long startBookmark = 0);

  long recordCount() const;
  long absolutePosition() const;  // 1-based, or kPosBof / kPosEof / kPosUnknown
  bool setAbsolutePosition(long position);
  long pageSize() const { return m_pageSize; }
  bool setPageSize(long size);
  long pageCount() const;
  long absolutePage() const;
  bool setAbsolutePage(long page);

  long columnCount() const;
  const Column* column(long index) const;
  long findColumn(const std::string& name) const;
  // Value of a column of the current row (the pending edit when there is
  // one); null when there is no current row or no such column.
  const Value* value(long index) const;
  const ResultSet* rows() const { return m_rows.get(); }

  // Editing, written back on update. False when the rows are not of one
  // table with an integer key.
  bool updatable() const;
  bool setValue(long index, const Value& v);
  bool addNew();
  bool update();
  void cancelUpdate();
  EditMode editMode() const { return m_edit; }
  bool deleteCurrent();
  bool requery();

  // Bookmark of the current row; 0 when there is none.
  long bookmark() const;
  bool setBookmark(long bookmark);

  // `column op value` with op one of = <> < > <= >= LIKE; texts in '…',
  // dates in #…#. Skips `skip` rows from the start (the current row, or the
  // row of `startBookmark`) and searches forwards (direction 1) or
  // backwards (-1). False, and the cursor past the end, when none matches.
  bool find(const std::string& criteria, long skip, long direction, long startBookmark);
  // Clauses as for `find` joined by AND / OR; empty text: every row.
  bool setFilter(const std::string& filter);
  // "col [ASC|DESC], …"; empty text: the order of the statement.
  bool setSort(const std::string& sort);
  const std::string& filter() const { return m_filter; }
  const std::string& sort() const { return m_sort; }

  // A second cursor over the same rows.
  std::shared_ptr<Recordset> clone() const;

  const std::string& statement() const { return m_sql; }
  std::shared_ptr<Database> database() const { return m_database.lock(); }
  std::string lastError() const { return m_error; }

 private:
  struct Shared;
  void rebuildView();
  bool currentRow(size_t* storageIndex) const;
  bool commitPendingEdit();
  bool rereadRow(Database& d, int64_t key, std::vector<Value>* row);

  std::shared_ptr<ResultSet> m_rows;
  std::shared_ptr<std::vector<bool>> m_deleted;
  std::weak_ptr<Database> m_database;
  std::string m_sql;
  std::vector<Value> m_params;
  long m_maxRecords = 0;
  std::vector<size_t> m_view;  // storage indices in cursor order
  long m_pos = 0;              // index into m_view; -1 before the first, size() past the last
  std::string m_filter, m_sort;
  long m_pageSize = 10;
  EditMode m_edit = kEditNone;
  std::vector<Value> m_pending;
  std::vector<bool> m_changed;
  std::string m_error;
};

}  // namespace db
