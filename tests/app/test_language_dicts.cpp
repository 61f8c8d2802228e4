// The two language tables: same keys in the same order, and the look-alike
// letters that tell keys and texts apart.
#include <QTest>
#include <set>
#include <string_view>

#include "language_dicts.h"

class TestLanguageDicts : public QObject {
  Q_OBJECT
 private slots:
  void both_tables_hold_the_same_keys_in_the_same_order() {
    const auto& en = lang_dict_en.rows();
    const auto& ru = lang_dict_ru.rows();
    QCOMPARE(ru.size(), en.size());
    // Every key once: a second row of a key would never be looked up.
    std::set<std::string_view> keys;
    for (const auto& row : en) QVERIFY2(keys.insert(row.first).second, row.first.data());
    for (size_t i = 0; i < en.size(); ++i) QCOMPARE(ru[i].first, en[i].first);
    QCOMPARE(lang_dicts.at("en"), &lang_dict_en);
    QCOMPARE(lang_dicts.at("ru"), &lang_dict_ru);
  }

  void look_alike_letters_are_distinct() {
    // The Kf key starts with the Cyrillic Es; the Latin spelling is no key.
    QCOMPARE(lang_dict_ru["\u0421oefficient Kf"], std::string("Коэффициент Kf"));
    QCOMPARE(lang_dict_en["\u0421oefficient Kf"], std::string("\u0421oefficient Kf"));
    QCOMPARE(lang_dict_ru["Coefficient Kf"], std::string("Coefficient Kf"));  // unknown key
    QCOMPARE(lang_dict_ru["Coefficient Kq"], std::string("Коэффициент Kq"));
    QCOMPARE(lang_dict_ru["Ok"], std::string("\u041e\u041a"));
    QVERIFY(lang_dict_ru["Ok"] != "OK");
  }

  void russian_is_active_and_keys_are_case_sensitive() {
    select_language("ru");
    QCOMPARE(l()["exit"], std::string("Выход"));
    QCOMPARE(l()["Exit"], std::string("Выход"));
    QCOMPARE(l()["connect_port"], std::string("Подключить"));
    QCOMPARE(l()["connect"], std::string("Подключено"));
    QCOMPARE(lang_dict_en["connect_port"], lang_dict_en["connect"]);
    QCOMPARE(lang_dict_en["serial#"], std::string("Serial# :"));
  }
};

QTEST_GUILESS_MAIN(TestLanguageDicts)
#include "test_language_dicts.moc"
