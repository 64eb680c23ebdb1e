<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders the system menu document (greeting, links, main buttons) for systemmenu.js. Texts go
     in as text; nothing disables output escaping. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/systemMenu">
    <div class="systemmenu">
      <div class="greeting">
        <xsl:for-each select="topicParts/topic">
          <span style="{concat('color:', @color)}"><xsl:value-of select="@text"/></span>
        </xsl:for-each>
      </div>
      <div class="links">
        <xsl:for-each select="links/link">
          <a href="#" data-systemmenu="{@id}" style="{concat('color:', @color)}"><xsl:value-of select="@name"/></a>
        </xsl:for-each>
      </div>
      <div class="buttons">
        <xsl:for-each select="buttons/button">
          <button type="button" data-systemmenu="{@id}">
            <xsl:attribute name="class">systemmenu-button<xsl:if test="@selected = 'true'"> selected</xsl:if></xsl:attribute>
            <img src="{concat('/buttons/', @icon, '.png')}" alt=""/>
            <span><xsl:value-of select="@name"/></span>
          </button>
        </xsl:for-each>
      </div>
    </div>
  </xsl:template>
</xsl:stylesheet>
