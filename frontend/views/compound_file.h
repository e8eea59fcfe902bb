// The px4 model document: a compound file (the sector-based container
// format with a FAT, a directory and a mini stream) holding one stream,
// "CONTENTS": the document marker (32-bit little-endian 101356) followed by
// the model as rich text. Only the subset of rich text the model windows
// need is written and read: plain characters, paragraphs, tabs and escaped
// bytes; formatting groups are skipped on reading.
#pragma once

#include <string>

// Compound-file container: one named stream.
bool WriteCompoundFile(const std::string& stream_name, const std::string& data, std::string& file,
                       std::string& error);
bool ReadCompoundFileStream(const std::string& file, const std::string& stream_name, std::string& data,
                            std::string& error);

// Rich text of a model (CR LF line breaks become paragraphs) and back.
std::string TextToRichText(const std::string& text);
std::string RichTextToText(const std::string& rtf);

// The whole document: marker + rich text in a compound file. A stream that
// is shorter than 16 bytes or lacks the marker is taken as plain text (rich
// tells which).
bool BuildModelDocument(const std::string& text, std::string& file, std::string& error);
bool ReadModelDocument(const std::string& file, std::string& text, bool& rich, std::string& error);
// Builds the document and writes it beside path, renamed over it when complete.
bool WriteModelDocument(const std::string& path, const std::string& text, std::string& error);
