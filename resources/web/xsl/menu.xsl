<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders the settings menu ("menu" with "submenu" and "menuitem") as nested lists; menu.js of the
     settings page gives them their behaviour. Every submenu carries its id in data-submenu, every
     entry its id in data-item; a top-level submenu's heading stands for the submenu itself, a nested
     submenu's heading for its entry in the submenu above. Texts and attributes go in as text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <xsl:apply-templates/>
  </xsl:template>

  <xsl:template match="menu">
    <div class="settings-menu">
      <xsl:apply-templates select="submenu|menuitem"/>
    </div>
  </xsl:template>

  <xsl:template name="icon">
    <xsl:if test="@icon">
      <img class="menu-icon {@icon-class}" alt="" src="/images/{@icon}"/>
    </xsl:if>
  </xsl:template>

  <xsl:template match="submenu">
    <div class="submenu" data-submenu="{@id}">
      <xsl:if test="@broken = 'true'"><xsl:attribute name="data-broken">true</xsl:attribute></xsl:if>
      <div class="menu-heading" data-item="{@id}">
        <xsl:call-template name="icon"/>
        <span class="menu-title"><xsl:value-of select="@title"/></span>
        <xsl:if test="@showadd = 'true'">
          <button type="button" class="menu-add" title="{@add_}">+</button>
        </xsl:if>
        <xsl:if test="@id = 'recordingSpaces'">
          <button type="button" class="menu-apply" hidden="hidden">&#10003;</button>
        </xsl:if>
      </div>
      <xsl:if test="submenu|menuitem">
        <ul class="menu-children"><xsl:apply-templates select="submenu|menuitem" mode="child"/></ul>
      </xsl:if>
    </div>
  </xsl:template>

  <xsl:template match="submenu" mode="child">
    <li class="menu-child"><xsl:apply-templates select="."/></li>
  </xsl:template>

  <xsl:template match="menuitem" mode="child">
    <li class="menuitem" data-item="{@id}">
      <xsl:if test="@broken = 'true'"><xsl:attribute name="data-broken">true</xsl:attribute></xsl:if>
      <xsl:call-template name="icon"/>
      <span class="menu-title"><xsl:value-of select="@title"/></span>
    </li>
  </xsl:template>

  <xsl:template match="menuitem">
    <div class="menuitem" data-item="{@id}">
      <xsl:call-template name="icon"/>
      <span class="menu-title"><xsl:value-of select="@title"/></span>
    </div>
  </xsl:template>

  <xsl:template match="*"/>
</xsl:stylesheet>
