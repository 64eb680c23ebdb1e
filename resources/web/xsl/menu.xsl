<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders menu documents ("menu" with "submenu" and "menuitem") as nested lists; menu.js of the
     settings page gives them their behaviour. Texts go in as text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <xsl:apply-templates/>
  </xsl:template>

  <xsl:template match="menu|submenu">
    <div class="{name()}" data-menu="{@id}">
      <span class="menu-title"><xsl:value-of select="@title"/></span>
      <ul><xsl:apply-templates/></ul>
    </div>
  </xsl:template>

  <xsl:template match="menuitem">
    <li data-item="{@value}" data-type="{@type}">
      <xsl:if test="@selected = 'true'"><xsl:attribute name="class">selected</xsl:attribute></xsl:if>
      <xsl:value-of select="@title"/>
    </li>
  </xsl:template>

  <xsl:template match="*">
    <div class="{name()}" data-menu="{@id}"><xsl:value-of select="@title"/><xsl:apply-templates/></div>
  </xsl:template>
</xsl:stylesheet>
