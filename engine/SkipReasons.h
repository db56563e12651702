#pragma once

#include <cstddef>
#include <string>

/** Why a patch message of a dump gives no patch, in the words a synth's owner would use. The
    reader and the multi conversion call these where they decide to pass a message over; the texts
    reach the user beside the list entry that was left out.
*/
namespace skipreason
{
/** A patch header whose device byte (offset 2) is neither 02 nor 04:
    "device byte 03 is neither Xpander nor Matrix-12" (the byte in two hexadecimal digits).
*/
std::string otherDevice (int deviceByte);

/** A single patch message that is not 399 bytes long: "single patch cut short (377 of 399
    bytes)", or "single patch too long (776 bytes, not 399)".
*/
std::string singleOfWrongLength (std::size_t length);

/** A multi patch message that does not end where the model's multi ends: "Xpander multi patch cut
    short (100 of 123 bytes)", or "Matrix-12 multi patch too long (250 bytes, not 243)".
    `modelName` is "Xpander" or "Matrix-12".
*/
std::string multiOfWrongLength (const char* modelName, std::size_t requiredLength, std::size_t length);

/** A multi that holds no programmed data: "erased or unprogrammed Xpander multi patch". */
std::string erasedMulti (const char* modelName);
} // namespace skipreason
