#pragma once

// The profile clock's source of real time: UTC now as Unix seconds with a millisecond fraction, read from the
// engine's wall clock (so a test clock override fixes it). No offset is applied here.

// Whole seconds since 1970-01-01 00:00:00 UTC plus the millisecond part of now times 0.001.
double NowUtcSeconds();
