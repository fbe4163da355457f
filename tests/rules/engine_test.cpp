#include "RulesFixture.h"
