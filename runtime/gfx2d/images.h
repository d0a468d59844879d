#pragma once
#include "values/value_string.h"
