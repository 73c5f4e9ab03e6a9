// Writing the channel definition file from the confirmed channel dialog, while it is hidden and
// still loaded: the dialog's fields and item rows become the file's text (ChannelWriter), with
// the library's SaveFormat line ends, saved atomically through the dialog's TextToSave as UTF-8.
// The user is told in a message box whether the file was written; a failure (a file outside the
// site folder, a file that cannot be written) leaves any old file whole and gives False.
#pragma once
#include <string>

#include "ChannelWriter.h"

namespace zelmar::channel {

class FrmChannels;

// What the dialog describes.
ChannelDescription ReadChannelDialog(FrmChannels& dialog);
bool WriteChannelFile(FrmChannels& dialog, const std::u16string& path);

}  // namespace zelmar::channel
