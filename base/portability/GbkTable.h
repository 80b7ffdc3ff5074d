#pragma once
// The two-byte GBK decoding table (generated; see tools/gen_gbk_table.py for the cells it holds).
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

enum { GBK_LEADS = 0xFE - 0x81 + 1, GBK_TRAILS = 0xFE - 0x40 + 1 };

// Unit of the cell (lead, trail) at (lead - 0x81) * GBK_TRAILS + (trail - 0x40); 0: no character.
extern const uint16_t kGbkDecodeTable[GBK_LEADS * GBK_TRAILS];

VL_PORT_END
