/*
 * Copies named text values from the table into the model's user-defined value store, translating
 * the ENTITY keyword into a scope on the way.
 */
#include "input/UserDefineValueReader.h"

#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/UserDefineValueStore.h"

namespace {

enum Column : int {
  NAME,
  ENTITY,
  PARAM_NAME,
  PARAM_VALUE,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {NAME, "NAME", ColumnRule::kMandatory},
    {ENTITY, "ENTITY", ColumnRule::kMandatory},
    {PARAM_NAME, "PARAM_NAME", ColumnRule::kMandatory},
    {PARAM_VALUE, "PARAM_VALUE", ColumnRule::kMandatory},
});

}  // namespace

void UserDefineValueReader::Read(ModelData& model) {
  UserDefineValueStore* store = model.GetUserDefineValueStore();
  // Without a store the read ends before a TableReader exists, so the table's header is not
  // checked either.
  if (store == nullptr) return;
  TableReader reader(model, TABLE_USER_DEFINE_VALUE, kColumns);
  reader.Read([store](const TableRow& row) {
    const std::string& entity = row.Text(ENTITY);
    // Filters the text first, so that ScopeOf is called only with a known keyword.
    if (!UserDefineValueStore::IsScopeKeyword(entity)) return;
    store->Set(row.TextOr(NAME, "*"), UserDefineValueStore::ScopeOf(entity), row.Text(PARAM_NAME),
               row.Text(PARAM_VALUE));
  });
}
