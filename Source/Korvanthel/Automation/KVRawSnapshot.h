#pragma once

// A valid-looking snapshot written without the store: the checks plant it to prove that the loader judges a
// snapshot's content and not only its container. Layout (all little-endian): the codec's magic
// (FKVSnapshotCodec::Magic, the bytes "10VK" on disk), version 1, the payload length and the CRC-32 (zlib, from
// 0) of the payload, then the payload: the engine's save-game blob of the whole profile, orders inside.

class UKVGameInstance;

// Serialises Store's Profile and writes header and payload in one whole-file write over "current.kvs" in its
// SaveDir. No validation, no staged file, no rotation, no commit.epoch, no change of Sequence or CriticalEpoch.
// True only when both the serialisation and the write succeed; nothing is written when serialising fails.
[[nodiscard]] bool WriteRawSnapshot(UKVGameInstance& Store);
