#pragma once

// The files the program carries inside itself, packed when it was built: the
// data modules' components in their stored form (the components' form text,
// with the file bytes as "Data", or zlib-compressed as "CData").
//
//   module         component             class          holds
//   UniQ           HelpStream            TXStreamBox    the help text (".rtf", compressed)
//   UniQ           TermsStream           TXStreamBox    the terms of use (".rtf", compressed)
//   UniQ           Images                TXImagesBox    "yellow" and "green" (64 x 64 PNG)
//   LayoutModule   DefaultColors         TXStreamBox    the default colour file (".dcl", 524 bytes)
//   LayoutModule   DefaultAdv            TXStreamBox    the default advert set (".adv")
//   LayoutModule   DefaultImageLicense   TXStreamBox    the default picture licence (".txt", compressed)
//   LayoutModule   LayoutStream          TXStreamBox    the default desktop layout page (form text, compressed)
//   LayoutModule   WEImages              TXImagesBox    the sixteen 32 x 32 control icons (PNG)
//   SetupModule    SetupBox              TXStreamsBox   the eleven files of every installer
//   SetupModule    Images                TXImagesBox    "top", the installer's banner (473 x 60 JPEG)
//   MosaicModule   ShadowImages          TXImagesBox    the mosaic's shadow frames "horz" (1517 x 533),
//                                                       "vert" (930 x 1352), "mosaic" (930 x 828) (PNG)
//
// Look a component up by module and name, and read it into a component of its
// class with LoadCarriedComponent. The bytes live as long as the program.

#include <span>
#include <string_view>

#include "persist/persistent.h"

namespace kelo {

struct TXCarriedComponent {
  std::string_view module;
  std::string_view name;
  std::string_view className;
  std::span<const uint8_t> form;  // the stored form
};

std::span<const TXCarriedComponent> CarriedComponents();

// The component of that module and name (compared without regard to case); null when none.
const TXCarriedComponent* FindCarriedComponent(std::string_view module, std::string_view name);

// Reads the carried component into `component`, which should be of its class.
// False (ecRead, the name in the text) when nothing of that name is carried
// or its form cannot be read.
bool LoadCarriedComponent(std::string_view module, std::string_view name, TXPersistent& component);

}  // namespace kelo
