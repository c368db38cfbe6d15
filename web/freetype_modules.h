/* The FreeType modules the page links: the game's one font is a TrueType outline font
 * drawn anti-aliased (SDL_ttf's blended text), so the other font formats and renderers
 * would only add to the download. */
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
