#pragma once

// The thirteen saved value structures of the data model in one include: build slots and loadouts, owned
// records, factory orders and everything an expedition needs to resume. Each lives in its own header.

#include "Korvanthel/Data/KVChunk.h"
#include "Korvanthel/Data/KVEnemyState.h"
#include "Korvanthel/Data/KVHitRecord.h"
#include "Korvanthel/Data/KVLoadout.h"
#include "Korvanthel/Data/KVModCopy.h"
#include "Korvanthel/Data/KVObjective.h"
#include "Korvanthel/Data/KVOrder.h"
#include "Korvanthel/Data/KVPiece.h"
#include "Korvanthel/Data/KVPlayerState.h"
#include "Korvanthel/Data/KVPropState.h"
#include "Korvanthel/Data/KVRecordCopy.h"
#include "Korvanthel/Data/KVRun.h"
#include "Korvanthel/Data/KVShotState.h"
#include "Korvanthel/Data/KVSlot.h"
