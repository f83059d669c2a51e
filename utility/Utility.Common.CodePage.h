#pragma once

// Part of unit Utility.Common; include "utility/Utility.Common.h".
