#pragma once
// The window texts by fixed key, in English and Russian. The program selects
// the stored language's table at start-up (Russian unless the operator chose
// English) and keeps it for the whole run.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LanguageTable {
 public:
  using Row = std::pair<std::string_view, std::string_view>;
  explicit LanguageTable(std::vector<Row> rows) : rows_(std::move(rows)) {}

  // The display text of a key. Every key the program asks for is in both
  // tables; an unknown key gives the key itself so that a slip shows on screen.
  std::string operator[](std::string_view key) const;
  const std::vector<Row>& rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
};

extern const LanguageTable lang_dict_en;
extern const LanguageTable lang_dict_ru;
extern const std::map<std::string, const LanguageTable*> lang_dicts;

// The active table, "ru" unless start-up selected another.
const LanguageTable& l();
void select_language(const std::string& code);
