#pragma once

#include <functional>
#include <string>

namespace kelvo {

/// Where code without a GUI sends a message that the user must see: a modal box in the
/// window program, stderr in the command-line program, a recorder in tests.
using MessageSink = std::function<void(const std::string& text)>;

/// Installs the sink and returns the one it replaces. An empty sink means stderr.
MessageSink SetMessageSink(MessageSink sink);

/// Shows the text through the current sink and returns when the user has seen it.
void ShowMessage(const std::string& text);

}  // namespace kelvo
