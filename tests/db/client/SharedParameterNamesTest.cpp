// A parameter name used for columns of different types and character sets,
// among other parameters, as a programmer of the library sets it: by name
// and by index, as 8-bit text, wide text and variants, before and after
// the statement is prepared, over each connection character set.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "db/client/TRMQuery.h"
#include "db/client/TRMXSQLDA.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "tests/support/ConnectedFixture.h"

namespace {

const char* kSharedSchema =
    "create table T (NMR integer not null primary key, V varchar(20),\n"
    "  VU varchar(20) character set UTF8, AMT numeric(18,2), TX blob sub_type text,\n"
    "  TU blob sub_type text character set UTF8, C char(12), DT date);\n";

const char* const kSharedNameCharsets[] = {"WIN1251", "UTF8", "NONE"};

class SharedParameterNames : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("sharednames.fdb", kSharedSchema); }

  void Reconnect(const AnsiString& charset) {
    tr->RollBack();
    tr.reset();
    db->Close();
    SetTestLogin(*db, kTestPassword, charset);
    db->Open();
    tr = std::make_unique<TTRMTransaction>();
    tr->SetDefaultDatabase(db.get());
    tr->StartTransaction();
  }

  std::unique_ptr<TTRMQuery> Query(const AnsiString& sql) {
    auto query = std::make_unique<TTRMQuery>();
    query->SetName("q");
    query->SetDatabase(db.get());
    query->SetTransaction(tr.get());
    query->SetSQLText(sql);
    return query;
  }

  // Every text column of row n, read over the connection.
  std::vector<AnsiString> Row(Integer n) {
    auto select = Query("select V, VU, TX, TU, C from T where NMR = " + IntToStr(n));
    select->ExecQuery();
    std::vector<AnsiString> texts;
    if (select->Eof())
      return texts;
    for (Integer i = 0; i < 5; ++i)
      texts.push_back(TrimRight(select->Fields(i)->AsString()));
    return texts;
  }
};

}  // namespace

// One name for a WIN1251 and a UTF8 VARCHAR, a WIN1251 and a UTF8 text blob
// and a CHAR, between other parameters; each way of setting a text, set
// before the first preparation and again for a second row.
TEST_F(SharedParameterNames, EachOccurrenceTakesTheTextForItsColumn) {
  const AnsiString texts[] = {"Ёж, щука №1"_a, "Жёлудь «2»"_a};
  struct TWay {
    const char* Name;
    std::function<void(TTRMQuery&, const AnsiString&)> Set;
  };
  const TWay ways[] = {
      {"AsString", [](TTRMQuery& q, const AnsiString& s) { q.ParamByName("P")->SetAsString(s); }},
      {"AsWideString",
       [](TTRMQuery& q, const AnsiString& s) {
         q.ParamByName("P")->SetAsWideString(AnsiToWide(s));
       }},
      {"AsVariant of a wide text",
       [](TTRMQuery& q, const AnsiString& s) {
         q.ParamByName("P")->SetAsVariant(Variant(AnsiToWide(s)));
       }},
      {"AsVariant of an 8-bit text",
       [](TTRMQuery& q, const AnsiString& s) { q.ParamByName("P")->SetAsVariant(Variant(s)); }},
      // The fourth parameter is the name's second occurrence.
      {"by index", [](TTRMQuery& q, const AnsiString& s) { q.Params()->Vars(3)->SetAsString(s); }},
  };
  Integer n = 0;
  for (const char* charset : kSharedNameCharsets) {
    Reconnect(charset);
    for (const TWay& way : ways) {
      SCOPED_TRACE(AnsiString(charset) + ", " + way.Name);
      auto insert =
          Query("insert into T (NMR, V, AMT, VU, TX, TU, C) values (:N, :P, :A, :P, :P, :P, :P)");
      try {
        for (const AnsiString& text : texts) {
          insert->ParamByName("N")->SetAsInteger(++n);
          insert->ParamByName("A")->SetAsString("12,5");
          way.Set(*insert, text);
          insert->ExecQuery();
          const std::vector<AnsiString> row = Row(n);
          ASSERT_EQ(row.size(), 5u);
          for (size_t i = 0; i < row.size(); ++i)
            EXPECT_EQ(row[i], text) << "column " << i;
        }
      } catch (const Exception& e) {
        ADD_FAILURE() << e.Message();
      }
    }
  }
}

// One name compared with a WIN1251 and a UTF8 column in a WHERE, and with a
// number: each occurrence is converted for its own column.
TEST_F(SharedParameterNames, ANameComparedWithColumnsOfEveryKindFindsTheRow) {
  for (const char* charset : kSharedNameCharsets) {
    SCOPED_TRACE(charset);
    Reconnect(charset);
    auto insert = Query("insert into T (NMR, V, VU) values (:N, :P, :P)");
    insert->ParamByName("N")->SetAsInteger(7);
    insert->ParamByName("P")->SetAsString("Ёж"_a);
    insert->ExecQuery();
    try {
      auto select =
          Query("select count(*) from T where NMR = :K and (V = :P and VU = :P) and NMR = :K");
      select->Prepare();
      select->ParamByName("K")->SetAsString("7");
      select->ParamByName("P")->SetAsString("Ёж"_a);
      select->ExecQuery();
      EXPECT_EQ(select->Fields(0)->AsInteger(), 1);
      select->Close();
      select->ParamByName("P")->SetAsWideString(AnsiToWide("Ёж"_a));
      select->ExecQuery();
      EXPECT_EQ(select->Fields(0)->AsInteger(), 1);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message();
    }
  }
}

// A wide text with letters outside the 8-bit code page, set before the
// first preparation, reaches a UTF8 VARCHAR and a UTF8 text blob whole, as
// it does when set after preparing.
TEST_F(SharedParameterNames, AWideTextSetBeforePreparingKeepsEveryLetter) {
  const WideString greek = u"Ωμέγα и ёж";
  Integer n = 100;
  for (const char* charset : {"UTF8", "NONE"}) {
    Reconnect(charset);
    for (const bool prepareFirst : {false, true}) {
      for (const char* column : {"VU", "TU"}) {
        SCOPED_TRACE(AnsiString(charset) + " " + column +
                     (prepareFirst ? ", set after preparing" : ", set before preparing"));
        auto insert = Query(AnsiString("insert into T (NMR, ") + column + ") values (:N, :P)");
        if (prepareFirst)
          insert->Prepare();
        insert->ParamByName("N")->SetAsInteger(++n);
        insert->ParamByName("P")->SetAsWideString(greek);
        try {
          insert->ExecQuery();
        } catch (const Exception& e) {
          ADD_FAILURE() << e.Message();
          continue;
        }
        auto select = Query(AnsiString("select ") + column + " from T where NMR = " + IntToStr(n));
        select->ExecQuery();
        EXPECT_TRUE(select->Fields(0)->AsWideString() == greek)
            << Utf8Encode(select->Fields(0)->AsWideString());
      }
    }
  }
}

// A quoted Cyrillic parameter name used for a WIN1251 and a UTF8 column.
TEST_F(SharedParameterNames, AQuotedCyrillicNameUsedTwice) {
  Integer n = 200;
  for (const char* charset : kSharedNameCharsets) {
    SCOPED_TRACE(charset);
    Reconnect(charset);
    try {
      auto insert = Query("insert into T (NMR, V, VU) values (:N, :\"Имя\", :\"Имя\")"_a);
      insert->ParamByName("N")->SetAsInteger(++n);
      insert->ParamByName("Имя"_a)->SetAsString("Ёжик"_a);
      insert->ExecQuery();
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message();
      continue;
    }
    const std::vector<AnsiString> row = Row(n);
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0], "Ёжик"_a);
    EXPECT_EQ(row[1], "Ёжик"_a);
  }
}

// A name used for a WIN1251 and a UTF8 column in a text rewritten by a
// macro, also when the macro's own text holds the name.
TEST_F(SharedParameterNames, ANameUsedTwiceBesideAMacro) {
  const char* const texts[] = {
      "select count(*) from T where @@C%NMR@ > 0 and V = :P and VU = :P",
      "select count(*) from T where @@W%V = :P@ and VU = :P",
  };
  for (const char* charset : kSharedNameCharsets) {
    Reconnect(charset);
    auto insert = Query("insert into T (NMR, V, VU) values (1, :P, :P)");
    insert->ParamByName("P")->SetAsString("Ёж"_a);
    insert->ExecQuery();
    for (const char* text : texts) {
      SCOPED_TRACE(AnsiString(charset) + ": " + text);
      try {
        auto select = Query(text);
        for (int run = 1; run <= 2; ++run) {
          select->ParamByName("P")->SetAsString("Ёж"_a);
          select->ExecQuery();
          EXPECT_EQ(select->Fields(0)->AsInteger(), 1) << "run " << run;
          select->Close();
        }
      } catch (const Exception& e) {
        ADD_FAILURE() << e.Message();
      }
    }
  }
}

// A value kept over a change of the text takes the new text's columns: set
// for a WIN1251 column, then used for a UTF8 and a WIN1251 one.
TEST_F(SharedParameterNames, AValueKeptOverATextChangeTakesTheNewColumns) {
  for (const char* charset : kSharedNameCharsets) {
    SCOPED_TRACE(charset);
    Reconnect(charset);
    auto insert = Query("insert into T (NMR, V, VU) values (1, :P, :P)");
    insert->ParamByName("P")->SetAsString("Ёж"_a);
    insert->ExecQuery();
    try {
      auto select = Query("select count(*) from T where V = :P");
      select->ParamByName("P")->SetAsString("Ёж"_a);
      select->ExecQuery();
      EXPECT_EQ(select->Fields(0)->AsInteger(), 1);
      select->Close();
      select->SetSQLText("select count(*) from T where VU = :P and V = :P");
      select->ExecQuery();
      EXPECT_EQ(select->Fields(0)->AsInteger(), 1);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message();
    }
  }
}

// A number set before preparing on a name used for a DATE, alone and
// beside a VARCHAR: the date's occurrence takes the number as a day number.
TEST_F(SharedParameterNames, ANumberSetBeforePreparingForADate) {
  const char* const texts[] = {"insert into T (NMR, DT) values (1, :P)",
                               "insert into T (NMR, DT, V) values (1, :P, :P)",
                               "insert into T (NMR, V, DT) values (1, :P, :P)"};
  for (const char* charset : kSharedNameCharsets) {
    Reconnect(charset);
    for (const char* text : texts) {
      SCOPED_TRACE(AnsiString(charset) + ": " + text);
      try {
        Query("delete from T")->ExecQuery();
        auto insert = Query(text);
        insert->ParamByName("P")->SetAsVariant(Variant(45000));
        insert->ExecQuery();
        auto select = Query("select DT from T where NMR = 1");
        select->ExecQuery();
        EXPECT_EQ(select->Fields(0)->AsDateTime(), TDateTime(45000));
      } catch (const Exception& e) {
        ADD_FAILURE() << e.Message();
      }
    }
  }
}
