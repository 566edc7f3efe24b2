#include "forge_fixture.h"
