#include "model/LotAttribute.h"

#include "model/IdCounter.h"

namespace {
IdCounter lotAttributeIds;
}

LotAttribute::LotAttribute() : id_(NextId()) {}

int LotAttribute::NextId() { return lotAttributeIds.Next(); }
