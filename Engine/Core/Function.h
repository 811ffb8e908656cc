#pragma once

// TFunction: a copyable callable wrapper (std::function).

#include <functional>

template <typename Signature>
using TFunction = std::function<Signature>;
