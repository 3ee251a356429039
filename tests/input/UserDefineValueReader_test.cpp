// The user_define_value table into the process-wide store: the "*" name, the
// scope keywords matched exactly, the later row winning, and scopes kept
// apart.
#include "input/UserDefineValueReader.h"

#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"
#include "model/UserDefineValueStore.h"

namespace user_define_value_reader_test {

namespace {

class UserDefineValueReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().SetUserDefineValueStore(UserDefineValueStore::Instance());
  }
  static UserDefineValueStore& Store() { return *UserDefineValueStore::Instance(); }
};

TEST_F(UserDefineValueReaderTest, RowsAreStoredByScopeNameAndKey) {
  AddTable(TABLE_USER_DEFINE_VALUE, "u.csv",
           "NAME,ENTITY,PARAM_NAME,PARAM_VALUE\n"
           ",EQUIPMENT,speed,3\n"         // empty name: "*"
           "E1,EQUIPMENT,speed,4\n"
           "E1,EQUIPMENT,speed,5\n"       // later row wins
           "E1,RECIPE,speed,9\n"          // same name and key, another scope
           "L1,lot,k,x\n"                 // lower case: dropped
           "L2,  LOT  ,k,y\n"            // blanks around do not matter
           "L3,LOTS,k,z\n"                // no keyword
           "X,PRODUCT_GROUP,,  text  \n"  // empty key; the value trimmed
  );
  const RunResult result = Run([] { UserDefineValueReader::Read(Model()); });
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  struct Case {
    int scope;
    const char* name;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {SCOPE_EQUIPMENT, "*", "speed", "3"},
      {SCOPE_EQUIPMENT, "E2", "speed", "3"},  // falls back to "*"
      {SCOPE_EQUIPMENT, "E1", "speed", "5"},
      {SCOPE_RECIPE, "E1", "speed", "9"},
      {SCOPE_LOT, "L1", "k", ""},
      {SCOPE_GLOBAL, "L1", "k", ""},
      {SCOPE_LOT, "L2", "k", "y"},
      {SCOPE_LOT, "L3", "k", ""},
      {SCOPE_GLOBAL, "L3", "k", ""},
      {SCOPE_PRODUCT_GROUP, "X", "", "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.scope));
    EXPECT_EQ(Store().GetValue(c.scope, c.name, c.key), c.value);
  }
  EXPECT_EQ(Store().GetLotValues("L2"), (UserDefineValueStore::Values{{"k", "y"}}));
}

TEST_F(UserDefineValueReaderTest, MissingColumnStopsTheRun) {
  AddTable(TABLE_USER_DEFINE_VALUE, "u.csv", "NAME,ENTITY,PARAM_VALUE\n");
  const RunResult result = Run([] { UserDefineValueReader::Read(Model()); });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/u.csv", "PARAM_NAME"));
}

}  // namespace

}  // namespace user_define_value_reader_test
