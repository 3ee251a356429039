#include "model/ProductChainEntry.h"
